/*
 * Runs a whole load test: it starts the server, connects the members one by one, waits until they
 * hear each other, then measures either a steady window or a period of churn and prints the
 * figures. The io_context moves only inside pumpUntil, so timer handlers and measuring code take
 * turns. pace() sends the probes, tick() drives the media clocks and the churn, and both re-arm
 * themselves. They share per-member vectors indexed like members_. A window lies between
 * tally_.open and tally_.close, each given the current sequence numbers.
 */
#include "Generator.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "Member.h"
#include "ServerProcess.h"
#include "Tally.h"
#include "rtc/base/Clock.h"

namespace yuk {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kFrameUs = 20'000;
constexpr std::int64_t kSpurtUs = 3'000'000;
// Packets a new connection sends even when it is its member's turn to be silent.
constexpr int kWarmupPackets = 5;
// An Opus encoder with DTX goes on for 10 frames after the voice ends, then sends one frame in 20.
constexpr int kDtxHangoverFrames = 10;
constexpr int kDtxEveryFrames = 20;

// Takes its own copy because it sorts. The index is q times the size, cut to a whole number and
// held below the size: of 100 values, 0.99 gives the last, 0.5 the 51st, and 1.0 the largest
// through the bound. No values give 0.
std::int64_t quantile(std::vector<std::int64_t> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

std::string describeSpeakers(const Options& o) {
  std::string s = o.speakers == Options::Speakers::All     ? "hepsi"
                  : o.speakers == Options::Speakers::Third ? "üçte biri"
                                                           : "odada biri";
  return o.dtx ? s + ", DTX" : s;
}

class Run {
 public:
  Run(const Options& o, ServerProcess& server)
      : o_(o), server_(server), tally_(static_cast<std::size_t>(o.members)), pacer_(io_), ticker_(io_),
        nextSend_(static_cast<std::size_t>(o.members), 0), sequence_(static_cast<std::size_t>(o.members), 0),
        warmup_(static_cast<std::size_t>(o.members), 0), silentFrames_(static_cast<std::size_t>(o.members), 0),
        connection_(static_cast<std::size_t>(o.members)),
        returnAt_(static_cast<std::size_t>(o.members), 0), nextChurnUs_(static_cast<std::size_t>(o.members), 0) {
    // Without a certificate members_ stays empty and no timer is armed; execute() sees that and
    // reports it.
    auto cert = rtc::Certificate::generate();
    if (!cert) return;
    for (int i = 0; i < o.members; ++i)
      // Both DTLS roles: even members take the client's, odd ones the server's.
      members_.push_back(std::make_unique<Member>(io_, static_cast<std::uint32_t>(i), *cert, tally_, server.port(),
                                                  i % 2 == 0));
    // speaking() counts its turns from this moment.
    startedUs_ = rtc::steadyMicros();
    pace();
    tick();
  }

  int execute() {
    if (members_.empty()) return fail("sertifika üretilemedi");
    const std::int64_t rssStart = server_.rssKiB(), anonStart = server_.anonKiB();
    const std::int64_t t0 = rtc::steadyMicros();
    for (int i = 0; i < o_.members; ++i) {
      Member& m = *members_[static_cast<std::size_t>(i)];
      // Members are dealt out in turn: of 10 members in 3 rooms, 0, 3, 6 and 9 share the first.
      // The result of the wait below is not looked at, since converged() decides afterwards
      // whether everybody made it.
      m.connect(ServerProcess::roomId(i % o_.rooms));
      // One after another, as people arrive: a whole room at once is a burst of offers that a
      // generator on a shared machine does not read in time.
      pumpUntil([&m] { return m.live() || !m.connected(); }, 30s);
    }
    if (!pumpUntil([this] { return converged(); }, 180s)) {
      reportProblems();
      return fail("üyeler birbirini duyar hale gelmedi");
    }
    std::printf("hazır: %d üye %.1f s içinde birbirini duyuyor\n", o_.members, (rtc::steadyMicros() - t0) / 1e6);
    // With turns, converged() checks the tracks alone, so one more second of traffic passes before
    // anything is measured.
    if (talkSpurts()) pumpFor(1s);
    return o_.churn ? churn(rssStart, anonStart) : steady(rssStart);
  }

 private:
  // Runs the generator's loop until `done` holds or `limit` passes.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // `done` is tested first, so a condition that already holds runs nothing. After that it is
    // tested between slices of 5 ms, and a server that has stopped ends the wait early with false.
    // An io_context that ran out of work stays stopped, and run_for would return at once without
    // the restart.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end || !server_.running()) return false;
      if (io_.stopped()) io_.restart();
      io_.run_for(5ms);
    }
    return true;
  }
  void pumpFor(std::chrono::milliseconds d) {
    // Also returns early when the server stops, as pumpUntil does.
    pumpUntil([] { return false; }, d);
  }

  // Counts the asking member too when given its own room, hence the + 1 and - 1 where it is used.
  std::size_t roomSize(const std::string& room) const {
    return static_cast<std::size_t>(
        std::count_if(members_.begin(), members_.end(), [&](const auto& m) { return m->room() == room; }));
  }

  bool converged() const {
    for (std::size_t r = 0; r < members_.size(); ++r) {
      const Member& m = *members_[r];
      // In a room of 5 each member needs 4 forwarded tracks.
      if (!m.live() || m.forwardedTracks() + 1 != roomSize(m.room())) return false;
      // In turns a silent member may not have been heard by anyone yet, so hearing every sender is
      // required only when all speak.
      if (talkSpurts()) continue;
      for (std::size_t s = 0; s < members_.size(); ++s)
        if (s != r && members_[s]->room() == m.room() && !tally_.seen(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(s)))
          return false;
    }
    return true;
  }

  bool talkSpurts() const { return o_.speakers != Options::Speakers::All; }

  bool speaking(std::size_t i, std::int64_t nowUs) const {
    // Turns are numbered from the start: 7 s in, the slot is 2.
    const auto slot = static_cast<std::size_t>((nowUs - startedUs_) / kSpurtUs);
    switch (o_.speakers) {
      case Options::Speakers::All: return true;
      // Slot 0 gives members 0, 3, 6 and so on, slot 1 gives 2, 5, 8.
      case Options::Speakers::Third: return (i + slot) % 3 == 0;
      case Options::Speakers::OnePerRoom: {
        // Member i sits in room i % rooms; i / rooms is its place there.
        const auto perRoom = static_cast<std::size_t>((o_.members + o_.rooms - 1) / o_.rooms);
        // With 10 members in 2 rooms perRoom is 5: slot 0 picks members 0 and 1, one in each room,
        // and slot 1 picks 8 and 9.
        return (i / static_cast<std::size_t>(o_.rooms) + slot) % perRoom == 0;
      }
    }
    return true;
  }

  // Whether a member sends this frame: always while it speaks; when silent, nothing, or with DTX
  // a short hangover and then one frame in kDtxEveryFrames.
  bool sendsFrame(std::size_t i, std::int64_t nowUs) {
    if (speaking(i, nowUs)) {
      silentFrames_[i] = 0;
      return true;
    }
    if (!o_.dtx) return false;
    const int n = silentFrames_[i]++;
    // Silent frames 0 to 9 go out as the hangover, then 29, 49 and so on: one packet in 400 ms.
    return n < kDtxHangoverFrames || (n - kDtxHangoverFrames) % kDtxEveryFrames == kDtxEveryFrames - 1;
  }

  // Every member sends one packet per 20 ms while it speaks, each at its own phase, as
  // independent microphones would.
  void pace() {
    // A one-shot timer armed again at the end of its handler, so passes never overlap. Each pass
    // sends at most one probe per member.
    pacer_.expires_after(1ms);
    pacer_.async_wait([this](const boost::system::error_code& ec) {
      if (ec) return;
      const std::int64_t now = rtc::steadyMicros();
      for (std::size_t i = 0; i < members_.size(); ++i) {
        Member& m = *members_[i];
        if (!m.live()) continue;
        // The remote ufrag tells connections apart: when it differs from the stored one, the
        // member has been given a new connection.
        if (m.media().remoteUfrag() != connection_[i]) {
          // A new connection: a page's microphone starts with it.
          connection_[i] = m.media().remoteUfrag();
          warmup_[i] = kWarmupPackets;
          // The offset spreads members over the 20 ms frame: member 1 starts 7.919 ms later,
          // member 2 15.838 ms and member 3, wrapped around, 3.757 ms.
          nextSend_[i] = now + static_cast<std::int64_t>(i * 7919 % kFrameUs);
        }
        if (now < nextSend_[i]) continue;
        // Adding a frame to the due time, not to now, keeps the rate exact despite late wake-ups.
        // The second term bounds the catching up: a member 100 ms behind sends one packet now and
        // one in each of the next two passes, and the remaining backlog is dropped.
        nextSend_[i] = std::max(nextSend_[i] + kFrameUs, now - kFrameUs);
        // sendsFrame() stands first so that the silence counter moves during the warm-up as well.
        if (!sendsFrame(i, now) && warmup_[i] == 0) continue;
        if (warmup_[i] > 0) --warmup_[i];
        // A skipped frame takes no number, so silence leaves no gap in the sequence.
        m.media().sendProbe(sequence_[i]++);
      }
      if (floodFromUs_ != 0) flood(now);
      pace();
    });
  }

  // Member 0's flood, as many packets as its rate owes by now (a late wake-up catches up, within a bound).
  void flood(std::int64_t nowUs) {
    // Packets owed since the flood began, from elapsed time and rate, so rounding does not add up
    // from pass to pass.
    const auto due = static_cast<std::int64_t>((nowUs - floodFromUs_) * static_cast<double>(o_.flood) / 1e6);
    // At 1,000 packets a second one pass sends at most 21.
    const std::int64_t n = std::min<std::int64_t>(due - flooded_, o_.flood / 50 + 1);
    if (n <= 0) return;
    members_[0]->media().sendFlood(static_cast<int>(n));
    // Backlog beyond a tenth of a second is written off. At 1,000 a second, a pass that finds 500
    // due and none sent sends 21 and moves the count to 400, leaving 100 to catch up.
    flooded_ = std::max(flooded_ + n, due - o_.flood / 10);
  }

  void tick() {
    ticker_.expires_after(10ms);
    ticker_.async_wait([this](const boost::system::error_code& ec) {
      if (ec) return;
      const std::int64_t now = rtc::steadyMicros();
      for (auto& m : members_) m->media().tick(now);
      if (churning_) churnStep(now);
      tick();
    });
  }

  int steady(std::int64_t rssStart) {
    // The sequence numbers at open and close bound which probes belong to the window.
    tally_.open(sequence_);
    const std::int64_t cpu0 = server_.cpuNs(), t0 = rtc::steadyMicros();
    std::vector<std::uint64_t> perSecond;
    if (o_.flood > 0) perSecond = underFlood();
    else pumpFor(std::chrono::milliseconds(static_cast<std::int64_t>(o_.seconds * 1000)));
    tally_.close(sequence_);
    // CPU and clock are read before the wait for late packets, so that wait enters neither the CPU
    // figure nor the rates.
    const std::int64_t cpu1 = server_.cpuNs(), t1 = rtc::steadyMicros();
    const std::int64_t rssLoaded = server_.rssKiB();
    std::uint64_t received = 0, expected = 0;
    // Sums over ordered pairs within a room, because each probe is due at every other member: 5
    // members sending 1,000 each make 5 × 4 × 1,000 = 20,000 expected. It starts from zero on each
    // call, as pumpUntil calls it repeatedly.
    auto count = [&] {
      received = expected = 0;
      for (std::size_t r = 0; r < members_.size(); ++r)
        for (std::size_t s = 0; s < members_.size(); ++s) {
          if (r == s || members_[r]->room() != members_[s]->room()) continue;
          received += tally_.received(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(s));
          expected += tally_.sentInWindow(static_cast<std::uint32_t>(s));
        }
      return received >= expected;
    };
    // What is still on its way counts; on a busy machine it may be late, never lost.
    pumpUntil(count, 5s);
    count();
    const double secs = (t1 - t0) / 1e6;
    const double loss = expected ? 100.0 * (static_cast<double>(expected) - static_cast<double>(received)) / static_cast<double>(expected) : 0;
    std::printf("pencere %.1f s: beklenen %llu, alınan %llu, kayıp %.3f %%\n", secs,
                static_cast<unsigned long long>(expected), static_cast<unsigned long long>(received), loss);
    // Nanoseconds over 1e7 and the seconds give percent of a core: 5 s of CPU in a 20 s window is
    // 5e9 / 1e7 / 20 = 25 %.
    std::printf("iletilen paket/s %.0f; sunucu CPU %.1f %% bir çekirdek, %.2f µs/paket\n", received / secs,
                (cpu1 - cpu0) / 1e7 / secs, received ? (cpu1 - cpu0) / 1e3 / static_cast<double>(received) : 0.0);
    printDelays();
    std::printf("RSS: başta %lld KiB, yükte %lld KiB\n", static_cast<long long>(rssStart),
                static_cast<long long>(rssLoaded));
    if (o_.flood > 0) printFlood(perSecond, (cpu1 - cpu0) / 1e7 / secs, rssLoaded);
    // Comes after the load figures, since it empties the rooms and closes the sessions. Its result
    // matters only under o_.check.
    const bool closed = finish(true);
    printSignalling();
    std::printf("SATIR | %d × %d | %s | %.0f | %.2f | %.3f %% | %.2f ms | %.1f MiB |\n", o_.rooms,
                o_.members / o_.rooms, describeSpeakers(o_).c_str(), received / secs,
                received ? (cpu1 - cpu0) / 1e3 / static_cast<double>(received) : 0.0, loss,
                tally_.delayQuantileNs(0.99) / 1e6, rssLoaded / 1024.0);
    if (!o_.check) return 0;
    if (received < expected) return fail("paket kaybı var");
    if (!closed) return fail("bağlantıların hepsi kapanmadı");
    return 0;
  }

  // Whole seconds of the window with member 0 flooding: how many of member 2's packets member 1
  // received in each.
  std::vector<std::uint64_t> underFlood() {
    std::vector<std::uint64_t> perSecond;
    // A non-zero start time is what makes pace() call flood(). Member i joins room i % rooms, so
    // members 1 and 2 share a room only when there is a single room.
    floodFromUs_ = rtc::steadyMicros();
    std::uint64_t before = tally_.received(1, 2);
    // A fraction of a second is cut off: 20.5 gives 20 entries, and less than 1 gives none.
    for (int i = 0; i < static_cast<int>(o_.seconds); ++i) {
      pumpFor(1000ms);
      const std::uint64_t now = tally_.received(1, 2);
      perSecond.push_back(now - before);
      before = now;
    }
    floodFromUs_ = 0;
    return perSecond;
  }

  void printFlood(std::vector<std::uint64_t> perSecond, double cpuPercent, std::int64_t rssLoaded) {
    // Once sorted, the front is the worst second and the middle entry the median; the vector is a
    // copy, so the caller's order is kept.
    std::sort(perSecond.begin(), perSecond.end());
    const std::uint64_t total = std::accumulate(perSecond.begin(), perSecond.end(), std::uint64_t{0});
    // What stays once the flood has ended and the server had a few quiet seconds.
    pumpFor(3000ms);
    std::printf("SSRC seli: %lld paket (%d/s); üye 1, üye 2'nin 50 paketinden saniyede en az %llu, ortanca %llu, "
                "ortalama %.1f; sunucu CPU %.1f %% bir çekirdek; RSS selde %lld KiB, selden 3 s sonra %lld KiB\n",
                static_cast<long long>(flooded_), o_.flood,
                static_cast<unsigned long long>(perSecond.empty() ? 0 : perSecond.front()),
                static_cast<unsigned long long>(perSecond.empty() ? 0 : perSecond[perSecond.size() / 2]),
                perSecond.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(perSecond.size()), cpuPercent,
                static_cast<long long>(rssLoaded), static_cast<long long>(server_.rssKiB()));
  }

  int churn(std::int64_t rssStart, std::int64_t anonStart) {
    tally_.open(sequence_);
    const std::int64_t now = rtc::steadyMicros();
    // Filled before churning_ is set: churnStep() would take the initial zeros as due and move
    // everybody in its first pass.
    for (std::size_t i = 0; i < members_.size(); ++i) nextChurnUs_[i] = now + nextGap();
    churning_ = true;
    std::int64_t rssMax = 0;
    const std::int64_t cpu0 = server_.cpuNs(), t0 = rtc::steadyMicros();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(o_.seconds * 1000));
    // One-second slices, so that the peak is found from a memory reading each second.
    while (std::chrono::steady_clock::now() < end && server_.running()) {
      pumpFor(1000ms);
      rssMax = std::max(rssMax, server_.rssKiB());
    }
    // From here tick() brings nobody back, so members that are away stay away while finish()
    // counts the leaves.
    churning_ = false;
    tally_.close(sequence_);
    const std::int64_t cpu1 = server_.cpuNs(), t1 = rtc::steadyMicros();
    const double secs = (t1 - t0) / 1e6;
    std::printf("çalkantı %.0f s: %llu katılma (%.1f/s), %llu alınan paket (%.0f/s), sunucu CPU %.1f %% bir çekirdek\n",
                secs, static_cast<unsigned long long>(server_.joins()), server_.joins() / secs,
                static_cast<unsigned long long>(tally_.delays()), tally_.delays() / secs, (cpu1 - cpu0) / 1e7 / secs);
    printDelays();
    const bool left = finish(false);
    const std::int64_t anonEnd = settledAnonKiB();
    const std::int64_t rssEnd = server_.rssKiB();
    printSignalling();
    std::printf("RSS: başta %lld KiB, en çok %lld KiB, sonda %lld KiB (fark %+lld KiB); anonim: başta %lld KiB, "
                "sonda %lld KiB (fark %+lld KiB)\n",
                static_cast<long long>(rssStart), static_cast<long long>(rssMax), static_cast<long long>(rssEnd),
                static_cast<long long>(rssEnd - rssStart), static_cast<long long>(anonStart),
                static_cast<long long>(anonEnd), static_cast<long long>(anonEnd - anonStart));
    if (o_.check && !left) return fail("üyelerin hepsi odadan çıkmadı");
    return 0;
  }

  // The server gives free memory back a second after the last connection or session ended: its
  // anonymous memory, read each second, until a reading is no lower than the one before (at most
  // 15 readings).
  std::int64_t settledAnonKiB() {
    std::int64_t last = server_.anonKiB();
    for (int i = 0; i < 15; ++i) {
      pumpFor(1000ms);
      const std::int64_t now = server_.anonKiB();
      // The first reading cannot end the wait, as memory may not have been given back yet.
      // Readings of 900, 700 and 700 end at the third.
      if (now >= last && i > 0) return now;
      last = now;
    }
    return last;
  }

  std::int64_t nextGap() {
    // On average every member does something every 10 seconds.
    return static_cast<std::int64_t>(std::exponential_distribution<double>(1.0 / 10e6)(random_));
  }

  void churnStep(std::int64_t now) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      Member& m = *members_[i];
      // A non-zero returnAt_ marks a member as away, and until that time nothing else happens to
      // it. One that only left still has its session and joins again; one that disconnected needs
      // a new one.
      if (returnAt_[i] != 0) {
        if (now < returnAt_[i]) continue;
        returnAt_[i] = 0;
        const std::string room = ServerProcess::roomId(static_cast<int>(random_() % static_cast<unsigned>(o_.rooms)));
        if (m.connected()) m.join(room);
        else m.connect(room);
        nextChurnUs_[i] = now + nextGap();
        continue;
      }
      if (now < nextChurnUs_[i]) continue;
      nextChurnUs_[i] = now + nextGap();
      // Out of ten: 0 to 3 switch rooms, 4 to 6 leave, 7 to 9 disconnect. With a single room, or
      // no session, 0 to 3 count as leaving.
      const unsigned action = random_() % 10;
      if (action < 4 && o_.rooms > 1 && m.connected()) {
        auto other = static_cast<int>(random_() % static_cast<unsigned>(o_.rooms - 1));
        // Draws evenly among the other rooms: of rooms 0 to 3, a member in 1 draws 0, 1 or 2, and
        // a 1 is replaced by 3.
        if (ServerProcess::roomId(other) == m.room()) other = o_.rooms - 1;
        m.join(ServerProcess::roomId(other));
        continue;
      }
      if (action < 7) m.leave();
      else m.disconnect();
      // Away for at least 1 s and less than 4 s.
      returnAt_[i] = now + 1'000'000 + static_cast<std::int64_t>(random_() % 3'000'000);
    }
  }

  // Everybody leaves; true when the server has taken every member out of its room and, with
  // `allClosed`, logged the closing of every connection it made. (A connection whose session has
  // already ended closes without a log line, so after churn only the leaves can be counted.)
  bool finish(bool allClosed) {
    for (auto& m : members_)
      if (m->connected()) m->leave();
    // Leaves are awaited while the sessions are still open; disconnecting first would let
    // connections close without the log line counted below.
    const bool left = pumpUntil([this] { return server_.leaves() >= server_.joins(); }, 60s);
    const bool closed = pumpUntil([this] { return server_.closed() + server_.failed() >= server_.joins(); },
                                  allClosed ? 60s : 5s);
    for (auto& m : members_) m->disconnect();
    pumpFor(200ms);
    std::printf("sunucu: %llu katılma, %llu ayrılma, %llu bağlantı kapandı, %llu koptu\n",
                static_cast<unsigned long long>(server_.joins()), static_cast<unsigned long long>(server_.leaves()),
                static_cast<unsigned long long>(server_.closed()), static_cast<unsigned long long>(server_.failed()));
    return left && (closed || !allClosed);
  }

  void printDelays() const {
    std::printf("eklenen gecikme: p50 %.3f ms, p99 %.3f ms, en çok %.3f ms (%llu paket)\n",
                tally_.delayQuantileNs(0.5) / 1e6, tally_.delayQuantileNs(0.99) / 1e6, tally_.maxDelayNs() / 1e6,
                static_cast<unsigned long long>(tally_.delays()));
  }

  void printSignalling() const {
    std::uint64_t offers = 0, joins = 0;
    std::vector<std::int64_t> waits;
    for (const auto& m : members_) {
      offers += m->offers();
      joins += m->joins();
      waits.insert(waits.end(), m->joinToOfferUs().begin(), m->joinToOfferUs().end());
    }
    // quantile() works in microseconds, so dividing by 1e3 gives milliseconds; the quantile 1.0 is
    // the longest wait.
    std::printf("teklif/katılma %.2f (%llu/%llu); katılmadan ilk teklife p50 %.1f ms, p99 %.1f ms, en çok %.1f ms\n",
                joins ? static_cast<double>(offers) / static_cast<double>(joins) : 0.0,
                static_cast<unsigned long long>(offers), static_cast<unsigned long long>(joins),
                quantile(waits, 0.5) / 1e3, quantile(waits, 0.99) / 1e3, quantile(waits, 1.0) / 1e3);
    std::printf("sunucunun kendi ölçümü: %s\n", server_.joinSummary().c_str());
  }

  void reportProblems() const {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const Member& m = *members_[i];
      std::fprintf(stderr, "üye %zu: oda %s, canlı %d, iz %zu/%zu %s %s\n", i, m.room().c_str(), m.live(),
                   m.forwardedTracks(), roomSize(m.room()) - 1, m.problem().c_str(), m.media().failure().c_str());
    }
    std::fprintf(stderr, "sunucunun son satırları:\n%s\n", server_.lastLines().c_str());
  }

  static int fail(const char* why) {
    std::fprintf(stderr, "BAŞARISIZ: %s\n", why);
    return 1;
  }

  // Held by reference, so the options and the server must outlive the Run.
  const Options& o_;
  ServerProcess& server_;
  // Declared before the members, as is tally_: they hold references to both and must be destroyed
  // first.
  boost::asio::io_context io_;
  Tally tally_;
  boost::asio::steady_timer pacer_;
  boost::asio::steady_timer ticker_;
  std::vector<std::unique_ptr<Member>> members_;
  std::vector<std::int64_t> nextSend_;
  // Each sender's next probe number; it runs on across connections and windows.
  std::vector<std::uint32_t> sequence_;
  std::vector<int> warmup_;
  std::vector<int> silentFrames_;
  std::vector<std::string> connection_;
  // 0 while the member is present, otherwise the time it comes back.
  std::vector<std::int64_t> returnAt_;
  std::vector<std::int64_t> nextChurnUs_;
  std::int64_t startedUs_ = 0;
  std::int64_t floodFromUs_ = 0;  // 0: no flood
  std::int64_t flooded_ = 0;
  bool churning_ = false;
  std::mt19937 random_{12345};  // the same churn every run
};

}  // namespace

std::optional<Options::Speakers> parseSpeakers(std::string_view word) {
  if (word == "hepsi") return Options::Speakers::All;
  if (word == "ucte-bir") return Options::Speakers::Third;
  if (word == "biri") return Options::Speakers::OnePerRoom;
  return std::nullopt;
}

int runLoad(const Options& o) {
  // Declared before run, so the server outlives the members that talk to it.
  auto server = ServerProcess::start(o.server, o.rooms);
  if (!server) return 1;
  std::printf("sunucu pid %d, port %d; %d üye, %d oda, konuşan: %s%s\n", server->pid(), server->port(), o.members,
              o.rooms, describeSpeakers(o).c_str(), o.churn ? ", çalkantı" : "");
  Run run(o, *server);
  return run.execute();
}

}  // namespace yuk
