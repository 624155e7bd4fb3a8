/*
 * Checks the JSON form of the messages in both directions. A table pairs filled messages with the
 * exact line `mesajKodla` must write; other tables feed text to `mesajCoz` and look at the fields
 * read or at the refusal. The last test does the same for the candidate pair `adayCoz` and
 * `adayKodla`, whose rules for null differ. Expected text is compared byte for byte, so key order,
 * escapes and left-out keys are all part of what is checked.
 */
#include <gtest/gtest.h>

#include "mesaj/Mesaj.h"

// Messages are written with designated initializers; the fields left out are meant to be empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace talvik;

namespace {

// Sets each field the encoding table looks at except the one behind "elleAdr", which stays false;
// the expected line shows that a false flag inside "ag" is still written.
AgDurum ornekAg() {
  AgDurum a;
  a.Port = 7400;
  a.LAN = std::vector<std::string>{"192.168.1.5:7400"};
  a.Public = "203.0.113.9:7400";
  a.UPnP = "acik";
  a.Detay = "Hazır & açık";
  a.CGNAT = true;
  return a;
}

}  // namespace

TEST(Mesaj, Kodlama) {
  msg bosOdaDurumu{.Type = "state"};
  // The first room has no peers and must give "peers":[], whereas the unset LAN list of `merhaba`
  // gives "lan":null.
  bosOdaDurumu.Rooms = {roomView{"genel", "Genel <Sohbet>", false, {}},
                        roomView{"b", "B", true, {peerView{"aaaaaaaaaaaa", "Ayşe", true}, peerView{"bbbbbbbbbbbb", "x", false}}}};
  msg merhaba{.Type = "hello", .ID = "0123456789ab", .Server = "Ev"};
  merhaba.Ag = AgDurum{.Port = 7400, .UPnP = "bekliyor", .Detay = "Ağ kontrol ediliyor…"};
  // Same greeting with the server name cleared: the "server" key must disappear rather than appear
  // as an empty string, and "yonetici" shows up because it is true.
  msg yoneticiyeMerhaba = merhaba;
  yoneticiyeMerhaba.Server = "";
  yoneticiyeMerhaba.Ag = ornekAg();
  yoneticiyeMerhaba.Yonetici = true;
  msg yonetim{.Type = "yonetim"};
  // The passwords are given as z, a but are expected as a, z: the map sorts its keys, which keeps
  // the output the same from run to run.
  yonetim.Yonetim = yonetimView{.SunucuAdi = "Ev", .MaxOda = 10, .OdaSayisi = 2, .Sifreler = {{"z", "2"}, {"a", "1&"}},
                                .OtomatikDestegi = true, .Sertifika = "AB:CD", .Surum = "0.1.0", .Sistem = "linux"};
  msg bosYonetim{.Type = "yonetim"};
  // With nothing filled in, the empty certificate, version and system keys are left out, while
  // zero numbers, the empty password map and false flags are still written.
  bosYonetim.Yonetim = yonetimView{};
  // Candidate holds JSON text, not a plain string. It goes into the message unquoted, so this one
  // becomes an object and the "5" below becomes the number 5.
  msg aday{.Type = "candidate", .Candidate = R"({"candidate":"candidate:1","sdpMid":"0"})"};
  // Sets the plain fields together to fix the order of their keys; Rooms, Ag and Yonetim stay
  // unset and must leave no key.
  msg hepsi{.Type = "admin", .ID = "i", .Room = "r", .Password = "p", .Name = "n", .SDP = "s", .Candidate = "5",
            .Muted = true, .Text = "t", .Server = "sv", .Yonetici = true, .Op = "o", .SifreDegis = true, .On = true};

  struct Durum {
    msg m;
    std::string json;
  };
  const Durum durumlar[] = {
      {msg{}, "{\"type\":\"\"}\n"},
      {msg{.Type = "error", .Room = "b", .Text = "Oda şifresi yanlış."},
       "{\"type\":\"error\",\"room\":\"b\",\"text\":\"Oda şifresi yanlış.\"}\n"},
      {bosOdaDurumu,
       R"({"type":"state","rooms":[{"id":"genel","name":"Genel \u003cSohbet\u003e","locked":false,"peers":[]},)"
       R"({"id":"b","name":"B","locked":true,"peers":[{"id":"aaaaaaaaaaaa","name":"Ayşe","muted":true},)"
       R"({"id":"bbbbbbbbbbbb","name":"x","muted":false}]}]})" "\n"},
      {merhaba,
       R"({"type":"hello","id":"0123456789ab","server":"Ev","ag":{"port":7400,"lan":null,"public":"","upnp":"bekliyor",)"
       R"("detay":"Ağ kontrol ediliyor…","cgnat":false,"elleAdr":false}})" "\n"},
      {yoneticiyeMerhaba,
       R"({"type":"hello","id":"0123456789ab","ag":{"port":7400,"lan":["192.168.1.5:7400"],"public":"203.0.113.9:7400",)"
       R"("upnp":"acik","detay":"Hazır \u0026 açık","cgnat":true,"elleAdr":false},"yonetici":true})" "\n"},
      {yonetim,
       R"({"type":"yonetim","yonetim":{"sunucuAdi":"Ev","maxOda":10,"odaSayisi":2,"sifreler":{"a":"1\u0026","z":"2"},)"
       R"("otomatik":false,"otomatikDestegi":true,"sertifika":"AB:CD","surum":"0.1.0","sistem":"linux"}})" "\n"},
      {bosYonetim,
       R"({"type":"yonetim","yonetim":{"sunucuAdi":"","maxOda":0,"odaSayisi":0,"sifreler":{},"otomatik":false,)"
       R"("otomatikDestegi":false}})" "\n"},
      {aday, R"({"type":"candidate","candidate":{"candidate":"candidate:1","sdpMid":"0"}})" "\n"},
      {hepsi,
       R"({"type":"admin","id":"i","room":"r","password":"p","name":"n","sdp":"s","candidate":5,"muted":true,"text":"t",)"
       R"("server":"sv","yonetici":true,"op":"o","sifreDegis":true,"on":true})" "\n"},
  };
  for (const Durum& d : durumlar) EXPECT_EQ(mesajKodla(d.m), d.json);
}

TEST(Mesaj, CozumlemeKabulEdilenler) {
  // A refused text is reported here with the decoder's own message; the empty message returned
  // then lets the caller's check run on instead of dereferencing a missing result.
  auto coz = [](std::string_view s) {
    auto m = mesajCoz(s);
    EXPECT_TRUE(m) << s << ": " << (m ? "" : m.hata().mesaj);
    return m ? *m : msg{};
  };
  // Keys match whatever their case, and an unknown key is skipped together with its nested value.
  EXPECT_EQ(coz(R"({"TYPE":"join","Room":"genel","pAsSwOrD":"x","name":"Ali","muted":true,"bilinmeyen":{"a":[1]}})").Room,
            "genel");
  EXPECT_TRUE(coz(R"({"type":"join","muted":true})").Muted);
  EXPECT_FALSE(coz(R"({"type":"join"})").Muted);
  // A bare null is accepted and gives an empty message, unlike the other non-object values in the
  // error table.
  EXPECT_EQ(coz("null").Type, "");
  // Only the first JSON value is read. What follows may be another object, even a cut one as here,
  // or plain rubbish.
  EXPECT_EQ(coz(R"({"type":"leave"}{"type":"join")").Type, "leave");
  EXPECT_EQ(coz(R"({"type":"mute"} bozuk kuyruk)").Type, "mute");
  // A null leaves a field at its default, for strings, lists and nested objects alike.
  EXPECT_EQ(coz(R"({"type":null,"text":null,"rooms":null,"ag":null,"yonetim":null})").Type, "");
  EXPECT_EQ(coz(R"({"name":"a\ud800"})").Name, "a\xef\xbf\xbd");

  // The candidate is kept as its compact JSON text, whatever its type; null is absent.
  EXPECT_EQ(coz(R"({"type":"candidate","candidate": { "candidate" : "c", "sdpMLineIndex": 0 } })").Candidate,
            R"({"candidate":"c","sdpMLineIndex":0})");
  EXPECT_EQ(coz(R"({"candidate":5})").Candidate, "5");
  EXPECT_EQ(coz(R"({"candidate":null})").Candidate, "");

  // Keys that only the server sends are read the same way.
  const msg durum = coz(R"({"rooms":[{"id":"a","PEERS":[{"id":"p","muted":true}]},null],"ag":{"lan":["x"],"port":1},)"
                        R"("yonetim":{"sifreler":{"a":"1","b":null},"maxOda":10}})");
  // The null element still counts as a room, hence two. This must hold before Rooms[0] is indexed
  // below, so it is an ASSERT.
  ASSERT_EQ(durum.Rooms.size(), 2u);
  EXPECT_TRUE(durum.Rooms[0].Peers.at(0).Muted);
  EXPECT_EQ(durum.Ag->LAN, std::vector<std::string>{"x"});
  EXPECT_EQ(durum.Yonetim->Sifreler, (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}}));
}

TEST(Mesaj, CozumlemeHatalari) {
  // Texts that must be refused: empty input, values that are not objects, an unclosed object,
  // wrong types at each depth, and a byte order mark before an otherwise valid object. There is no
  // conversion between types: "true" in quotes or 1 is not a boolean, and 1.5 is not a port.
  const char* hatalilar[] = {
      "",
      " ",
      "merhaba",
      "[]",
      "\"join\"",
      "5",
      "true",
      "{\"type\":\"join\"",
      R"({"type":5})",
      R"({"room":["genel"]})",
      R"({"muted":"true"})",
      R"({"MUTED":1})",
      R"({"rooms":{}})",
      R"({"rooms":[5]})",
      R"({"rooms":[{"locked":"evet"}]})",
      R"({"rooms":[{"peers":[{"muted":0}]}]})",
      R"({"ag":"x"})",
      R"({"ag":{"port":1.5}})",
      R"({"ag":{"lan":[1]}})",
      R"({"ag":{"cgnat":null,"elleAdr":"x"}})",
      R"({"yonetim":[]})",
      R"({"yonetim":{"sifreler":{"a":1}}})",
      R"({"yonetim":{"maxOda":"10"}})",
      R"({"on":"false"})",
      "\xEF\xBB\xBF{}",
  };
  for (const char* h : hatalilar) EXPECT_FALSE(mesajCoz(h)) << h;
  // The message names the full path to the bad value, with list indexes, then the expected and the
  // found type.
  EXPECT_EQ(mesajCoz(R"({"rooms":[{"peers":[{"muted":0}]}]})").hata().mesaj,
            "\"rooms[0].peers[0].muted\" alanında mantıksal değer bekleniyordu, sayı bulundu");
}

TEST(Mesaj, Aday) {
  // 65535 is the largest index accepted; 65536 and -1 are refused below. Key case and unknown keys
  // are treated as in `mesajCoz`.
  auto a = adayCoz(R"({"Candidate":"candidate:1 1 udp 1 1.2.3.4 5 typ host","sdpMid":"0","sdpMLineIndex":65535,"x":1})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->candidate, "candidate:1 1 udp 1 1.2.3.4 5 typ host");
  EXPECT_EQ(a->sdpMid, "0");
  EXPECT_EQ(a->sdpMLineIndex, 65535);
  EXPECT_FALSE(a->usernameFragment);

  // Null reads as absent for the optional members.
  auto bos = adayCoz(R"({"candidate":"c","sdpMid":null,"sdpMLineIndex":null,"usernameFragment":"u"})");
  ASSERT_TRUE(bos);
  EXPECT_FALSE(bos->sdpMid);
  EXPECT_FALSE(bos->sdpMLineIndex);
  EXPECT_EQ(bos->usernameFragment, "u");

  // A bare null is refused here although `mesajCoz` takes it, and 0.0 is refused as an index
  // although its value is whole.
  for (const char* h : {"5", "null", "\"c\"", "[]", R"({"sdpMLineIndex":65536})", R"({"sdpMLineIndex":-1})",
                        R"({"sdpMLineIndex":0.0})", R"({"sdpMid":0})", R"({"candidate":null,"usernameFragment":1})", "{"})
    EXPECT_FALSE(adayCoz(h)) << h;

  // Absent members are written as null instead of being left out, and no newline is added, unlike
  // in `mesajKodla`.
  EXPECT_EQ(adayKodla({"candidate:1 <x>", "0", 0, std::nullopt}),
            R"({"candidate":"candidate:1 \u003cx\u003e","sdpMid":"0","sdpMLineIndex":0,"usernameFragment":null})");
  EXPECT_EQ(adayKodla({"c", std::nullopt, std::nullopt, std::nullopt}),
            R"({"candidate":"c","sdpMid":null,"sdpMLineIndex":null,"usernameFragment":null})");
}
