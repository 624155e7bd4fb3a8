// A tiny forwarding server over the rtc stack, driven by JSON lines on stdin, reporting on
// stdout. Test code only: it lets browser and aiortc tests use the stack the way an SFU does.
//
// Commands: join {peer, tracks?} | answer {peer, sdp} | candidate {peer, candidate} |
//           attach {peer, tracks[]} | detach {peer, tracks[]} | extraTrack {id, stream, source} |
//           close {peer} | quit
// Events:   ready {port} | offer {peer, sdp, sections} | candidate {peer, candidate} |
//           state {peer, state} | track {peer, ssrc, kind, streamId, mimeType} | answered {peer, ok, error} |
//           error {op, error} | ended {track, error}
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "rtc/Engine.h"
#include "rtc/LocalStaticRtpTrack.h"
#include "rtc/PeerConnection.h"
#include "rtc/UdpMux.h"

using nlohmann::json;

namespace {

// Events come from connection callbacks as well as from the command loop; the lock keeps each JSON
// object whole on its own line.
std::mutex outMu;

void emit(json j) {
  std::lock_guard lock(outMu);
  // std::endl flushes, so a test waiting on the pipe sees the event at once.
  std::cout << j.dump() << std::endl;
}

// Holds the state of the server and carries out the commands. The methods take mu just to read or
// change the maps and let go of it before calling into a connection or track, so a callback that
// takes mu itself, as onTrack does, cannot meet a lock held by its caller.
struct Sfu {
  std::shared_ptr<rtc::Engine> engine;
  std::mutex mu;
  std::map<std::string, std::shared_ptr<rtc::PeerConnection>> peers;
  // A peer's own audio is stored under the peer id, a track made by extraTrack under the id given
  // in that command.
  std::map<std::string, std::shared_ptr<rtc::LocalStaticRtpTrack>> tracks;  // by track key
  // The track last received from each peer, kept so that extraTrack can forward it a second time.
  std::map<std::string, std::shared_ptr<rtc::RemoteTrack>> incoming;        // by peer
  // The complete list a peer should be sent. Each offer is made from the whole list and not from
  // changes to it.
  std::map<std::string, std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>>> sending;  // by peer

  // Hands out a shared_ptr, so the connection stays alive for the caller after the lock is
  // released. An unknown id gives null.
  std::shared_ptr<rtc::PeerConnection> peer(const std::string& id) {
    std::lock_guard lock(mu);
    auto it = peers.find(id);
    return it == peers.end() ? nullptr : it->second;
  }

  void sendOffer(const std::string& id, rtc::PeerConnection& pc) {
    std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>> wanted;
    {
      std::lock_guard lock(mu);
      // Copied under the lock, so that negotiate runs without it.
      wanted = sending[id];
    }
    auto step = pc.negotiate(wanted);
    if (!step) return emit({{"ev", "error"}, {"op", "offer"}, {"error", step.hata().message}});
    // A negotiation can succeed without giving an offer; the test is told of this as an error,
    // since it would otherwise wait for an offer event.
    if (step->outcome != rtc::Negotiation::Outcome::Offer)
      return emit({{"ev", "error"}, {"op", "offer"}, {"error", "no offer"}});
    emit({{"ev", "offer"}, {"peer", id}, {"sdp", step->offer}, {"sections", pc.sectionCount()}});
  }

  void forward(const std::string& key, const std::shared_ptr<rtc::RemoteTrack>& from,
               const std::shared_ptr<rtc::LocalStaticRtpTrack>& to) {
    // The key is captured by value because the callback can run long after this call has returned.
    from->forwardTo(to, [key](rtc::Error e) { emit({{"ev", "ended"}, {"track", key}, {"error", e.message}}); });
  }

  void join(const std::string& id, const json& attach) {
    auto pc = rtc::PeerConnection::create(engine);
    if (!pc) return emit({{"ev", "error"}, {"op", "join"}, {"error", pc.hata().message}});
    auto conn = *pc;
    // Gives the first offer a section in which the peer can send its audio, even when no tracks
    // are attached yet.
    conn->addTransceiverRecvOnly();
    // The callbacks are set before the offer is made, so nothing that follows from the negotiation
    // goes unreported.
    conn->onLocalCandidate([id](std::optional<rtc::IceCandidate> c) {
      if (!c) return;
      auto init = rtc::toInit(*c);
      emit({{"ev", "candidate"}, {"peer", id},
            {"candidate", {{"candidate", init.candidate}, {"sdpMid", *init.sdpMid}, {"sdpMLineIndex", *init.sdpMLineIndex},
                           {"usernameFragment", nullptr}}}});
    });
    conn->onConnectionStateChange([id](rtc::PeerConnectionState s) {
      emit({{"ev", "state"}, {"peer", id}, {"state", std::string(rtc::toString(s))}});
    });
    // The callback keeps a plain this pointer, so the Sfu has to outlive the connections that may
    // still call it.
    conn->onTrack([this, id](std::shared_ptr<rtc::RemoteTrack> t) {
      const auto codec = t->codec();
      auto fwd = rtc::LocalStaticRtpTrack::create(codec, "a-" + id, id);
      if (!fwd) return emit({{"ev", "error"}, {"op", "track"}, {"error", fwd.hata().message}});
      {
        std::lock_guard lock(mu);
        // Stored before the track event goes out, so a test that answers the event with an attach
        // finds the key.
        tracks[id] = *fwd;
        incoming[id] = t;
      }
      forward(id, t, *fwd);
      emit({{"ev", "track"}, {"peer", id}, {"ssrc", t->ssrc()}, {"kind", "audio"}, {"streamId", t->streamId()},
            {"mimeType", codec.mimeType}});
    });
    {
      std::lock_guard lock(mu);
      peers[id] = conn;
      // A peer that joins again under the same id starts with an empty list, not with that of its
      // earlier connection.
      sending[id].clear();
      for (const auto& k : attach) sending[id].push_back(tracks[k.get<std::string>()]);
    }
    sendOffer(id, *conn);
  }

  // Serves attach and detach alike: changes the wanted list, then sends a new offer for all of it.
  // Detaching removes each entry that points to the track.
  void attach(const std::string& id, const json& keys, bool add) {
    auto pc = peer(id);
    if (!pc) return emit({{"ev", "error"}, {"op", "attach"}, {"error", "no such peer"}});
    {
      std::lock_guard lock(mu);
      auto& list = sending[id];
      for (const auto& k : keys) {
        const auto track = tracks[k.get<std::string>()];
        if (add) list.push_back(track);
        else std::erase(list, track);
      }
    }
    sendOffer(id, *pc);
  }

  void handle(const json& m) {
    const std::string op = m.value("op", "");
    const std::string id = m.value("peer", "");
    if (op == "join") {
      join(id, m.value("tracks", json::array()));
    } else if (op == "answer") {
      auto pc = peer(id);
      // For an unknown peer a default error takes the place of the result, so the test still gets
      // an answered event, with ok false.
      auto r = pc ? pc->setRemoteAnswer(m.at("sdp").get<std::string>()) : rtc::Result<void>(rtc::Error{});
      emit({{"ev", "answered"}, {"peer", id}, {"ok", static_cast<bool>(r)}, {"error", r ? "" : r.hata().message}});
    } else if (op == "candidate") {
      if (auto pc = peer(id)) {
        const auto& c = m.at("candidate");
        rtc::IceCandidateInit init{c.value("candidate", ""), std::nullopt, std::nullopt, std::nullopt};
        // A missing or null sdpMid is left unset instead of being read as a string.
        if (c.contains("sdpMid") && c["sdpMid"].is_string()) init.sdpMid = c["sdpMid"].get<std::string>();
        (void)pc->addIceCandidate(init);
      }
    } else if (op == "attach" || op == "detach") {
      attach(id, m.at("tracks"), op == "attach");
    } else if (op == "extraTrack") {
      std::shared_ptr<rtc::RemoteTrack> source;
      {
        std::lock_guard lock(mu);
        source = incoming[m.at("source").get<std::string>()];
      }
      if (!source) return emit({{"ev", "error"}, {"op", op}, {"error", "no source"}});
      // Makes a second outgoing track from the same source, with the source's codec but its own
      // track and stream id.
      auto t = rtc::LocalStaticRtpTrack::create(source->codec(), m.at("id").get<std::string>(), m.at("stream").get<std::string>());
      if (!t) return emit({{"ev", "error"}, {"op", op}, {"error", t.hata().message}});
      {
        std::lock_guard lock(mu);
        tracks[m.at("id").get<std::string>()] = *t;
      }
      forward(m.at("id").get<std::string>(), source, *t);
      emit({{"ev", "extraTrack"}, {"id", m.at("id")}});
    } else if (op == "close") {
      // The closed event is sent for an unknown peer too. The connection stays in the map, and
      // main goes over it once more at the end.
      if (auto pc = peer(id)) pc->close();
      emit({{"ev", "closed"}, {"peer", id}});
    }
  }
};

}  // namespace

int main() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  // Zeroed, so the address is any interface and port 0 lets the system pick a free port; the ready
  // event tells the test which one.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::cerr << "bind failed\n";
    return 1;
  }
  auto mux = rtc::UdpMux::create(fd);
  if (!mux) {
    std::cerr << mux.hata().message << "\n";
    return 1;
  }
  auto engine = rtc::Engine::create({*mux, "", true});
  if (!engine) {
    std::cerr << engine.hata().message << "\n";
    return 1;
  }
  Sfu sfu;
  sfu.engine = *engine;
  // Sent when socket, mux and engine all exist, so a test can wait for this line before its first
  // command.
  emit({{"ev", "ready"}, {"port", (*mux)->localPort()}});
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    // With exceptions turned off a malformed line gives a discarded value, which is skipped, and
    // the server goes on reading.
    json m = json::parse(line, nullptr, false);
    if (m.is_discarded()) continue;
    if (m.value("op", "") == "quit") break;
    sfu.handle(m);
  }
  // Reached by quit and by the end of stdin alike, so closing the pipe also ends the server in
  // order.
  for (auto& [id, pc] : sfu.peers) pc->close();
  return 0;
}
