/*
 * Tests both directions of the session description code: MakeSdp writes our offer or answer, and
 * ProcessSdp reads the other side's text into an SdpChoice. The table test joins them, passing the
 * choice that was read back to MakeSdp to see the answer's codec line. A choice starts with no
 * payload type selected, shown as -1, and ProcessSdp's result is above 0 exactly when one is
 * selected. Damaged and random texts check that this rule holds for input of any shape.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "server/sip/SessionDescription.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// The defaults, 255 and 0, stand for no configured codec. The log name matters to the last test,
// which looks for it in the trace.
SdpParty Party(int preferredCodec = 255, int preferredRate = 0) {
  SdpParty party;
  party.logName = "alice";
  party.ownAddress = "192.0.2.10";
  party.preferredCodec = preferredCodec;
  party.preferredRate = preferredRate;
  return party;
}

std::string Offer(const std::string& media, const std::string& maps) {
  return "v=0\r\no=- 1 1 IN IP4 198.51.100.7\r\ns=-\r\nc=IN IP4 198.51.100.7\r\nt=0 0\r\n" + media + "\r\n" + maps;
}

TEST(SessionDescription, OffersEveryUsableCodecInTableOrderWithTheConfiguredOneFirst) {
  const std::string tail =
      "a=rtpmap:102 SPEEX/32000\r\na=rtpmap:100 SPEEX/16000\r\n";
  const std::string rest =
      "a=rtpmap:99 SPEEX/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:3 GSM/8000\r\n"
      "a=ptime:20\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=sendrecv\r\n";
  const std::string head = "v=0\r\no=- 4242 4242 IN IP4 192.0.2.10\r\ns=Orun\r\nc=IN IP4 192.0.2.10\r\nt=0 0\r\n";
  const std::string g722 = "a=rtpmap:9 G722/8000\r\na=rtpmap:103 G722-64/8000\r\n";

  // Payload type -1 asks for an offer with every codec, and 101 is the telephone event type. The
  // last argument picks the port: 0x1235 is odd, so 0x1234 (4660) is added to 10000, giving the
  // even port 14660.
  SdpText plain = MakeSdp(Party(), SdpChoice{}, -1, 101, 4242, 0x1235);
  EXPECT_EQ(plain.rtpPort, 10000 + 0x1234);
  EXPECT_EQ(plain.text, head + "m=audio 14660 RTP/AVP 102 100 9 103 99 8 0 3 101\r\n" + tail + g722 + rest);
  // A client set to the stations' own PCM (codec 0) prefers nothing: telephone events come once, last.
  EXPECT_EQ(MakeSdp(Party(0, 8000), SdpChoice{}, -1, 101, 4242, 0x1235).text, plain.text);

  // Codec 2 at 8000 is G722, payload type 9. It moves to the front and the others keep their
  // order; a configured port replaces the derived one.
  SdpParty configured = Party(2, 8000);
  configured.configuredRtpPort = 5004;
  SdpText g722First = MakeSdp(configured, SdpChoice{}, -1, 101, 4242, 0x1235);
  EXPECT_EQ(g722First.rtpPort, 5004);
  EXPECT_EQ(g722First.text, head + "m=audio 5004 RTP/AVP 9 102 100 103 99 8 0 3 101\r\n" +
                                "a=rtpmap:9 G722/8000\r\n" + tail + "a=rtpmap:103 G722-64/8000\r\n" + rest);
}

TEST(SessionDescription, ChoosesByPriorityOrTheConfiguredCodecAndAnswersInKind) {
  struct Case {
    const char* what;
    std::string sdp;
    bool answer;
    SdpParty party;
    int payloadType;
    std::string name;
    int clockRate;
    int telephoneEvent;
    std::string answerMap;  // the rtpmap line of our answer
  };
  // Static types such as 0, 8 and 9 are known without an rtpmap line. In an answer the other
  // side's order decides, so PCMU wins there although G722 ranks higher in an offer.
  const Case cases[] = {
      {"G722 beats PCMA and PCMU", Offer("m=audio 4000 RTP/AVP 0 8 9 101", "a=rtpmap:101 telephone-event/8000\r\n"),
       false, Party(), 9, "G722", 16000, 101, "a=rtpmap:9 G722/8000"},
      {"the configured PCMU wins", Offer("m=audio 4000 RTP/AVP 0 9", ""), false, Party(4, 8000), 0, "PCMU", 8000, -1,
       "a=rtpmap:0 PCMU/8000"},
      {"SPEEX 32 kHz beats G722", Offer("m=audio 4000 RTP/AVP 102 9", "a=rtpmap:102 speex/32000\r\n"), false, Party(),
       102, "speex", 32000, -1, "a=rtpmap:102 speex/32000"},
      {"an answer takes the first known", Offer("m=audio 4000 RTP/AVP 96 0 9", "a=rtpmap:96 opus/48000/2\r\n"), true,
       Party(), 0, "PCMU", 8000, -1, "a=rtpmap:0 PCMU/8000"},
      {"G722 under a dynamic type stays 8000", Offer("m=audio 4000 RTP/AVP 96", "a=rtpmap:96 G722/8000\r\n"), false,
       Party(), 96, "G722", 16000, -1, "a=rtpmap:96 G722/8000"},
      {"iLBC is read but not chosen", Offer("m=audio 4000 RTP/AVP 97 8", "a=rtpmap:97 iLBC20ms/8000\r\n"), false,
       Party(), 8, "PCMA", 8000, -1, "a=rtpmap:8 PCMA/8000"},
  };
  for (const Case& c : cases) {
    SdpChoice choice;
    EXPECT_GT(ProcessSdp(c.sdp, c.answer, c.party, choice), 0) << c.what;
    EXPECT_EQ(choice.selectedPayloadType, c.payloadType) << c.what;
    EXPECT_EQ(choice.codecName, c.name) << c.what;
    // G722 samples at 16000 Hz, but its rtpmap line says 8000 by the RTP audio profile, so the
    // choice and the answer's text differ on purpose.
    EXPECT_EQ(choice.clockRate, c.clockRate) << c.what;
    EXPECT_EQ(choice.telephoneEventPayloadType, c.telephoneEvent) << c.what;
    EXPECT_EQ(choice.remoteAddress, 0xC6336407u) << c.what;
    EXPECT_EQ(choice.remoteRtpPort, 4000) << c.what;
    const std::string ours = MakeSdp(c.party, choice, choice.selectedPayloadType, -1, 1, 0).text;
    EXPECT_NE(ours.find(c.answerMap + "\r\n"), std::string::npos) << c.what << "\n" << ours;
  }
}

TEST(SessionDescription, TakesAddressAndPortFromTheAudioLineNotAVideoLineBeforeIt) {
  const std::string sdp =
      "v=0\r\no=- 1 1 IN IP4 198.51.100.7\r\ns=-\r\nt=0 0\r\n"
      "m=video 6000 RTP/AVP 96\r\nc=IN IP4 198.51.100.8\r\na=rtpmap:96 H264/90000\r\n"
      "m=audio 4002 RTP/AVP 8\r\nc=IN IP4 198.51.100.9\r\n";
  // No session-wide c= line exists here, so the address can come only from a media section. The
  // video and audio sections differ in both address and port, which shows any mix-up.
  SdpChoice choice;
  ASSERT_EQ(ProcessSdp(sdp, false, Party(), choice), 1);
  EXPECT_EQ(choice.selectedPayloadType, 8);
  EXPECT_EQ(choice.remoteAddress, 0xC6336409u);
  EXPECT_EQ(choice.remoteRtpPort, 4002);
}

TEST(SessionDescription, FindsNoCodecInWhatItDoesNotKnowOrCannotRead) {
  test::CTraceCapture trace;
  std::mt19937 random(7201);
  SCOPED_TRACE("seed 7201");
  const std::string known = Offer("m=audio 4000 RTP/AVP 0 8 9 101", "a=rtpmap:101 telephone-event/8000\r\n");
  int found = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string sdp = known;
    // Even rounds cut the good offer at a random length and overwrite four bytes; the empty check
    // avoids a modulo by zero. Odd rounds build up to 299 bytes, about half of them from
    // characters that SDP lines use, to get past the first checks more often.
    if (i % 2 == 0) {
      sdp.resize(random() % sdp.size());
      for (int k = 0; k < 4 && !sdp.empty(); ++k) sdp[random() % sdp.size()] = static_cast<char>(random());
    } else {
      sdp.assign(random() % 300, '\0');
      for (char& ch : sdp) ch = static_cast<char>(random() % 2 ? "mca=\r\n 0123456789/"[random() % 19] : random());
    }
    SdpChoice choice;
    const int count = ProcessSdp(sdp, i % 3 == 0, Party(), choice);
    EXPECT_EQ(count > 0, choice.selectedPayloadType >= 0);
    found += count > 0;
  }
  // Some damaged offers must still yield a codec, or the loop would have tested refusals alone.
  EXPECT_GT(found, 0);
  SdpChoice choice;
  EXPECT_EQ(ProcessSdp(Offer("m=audio 4000 RTP/AVP 96 18", "a=rtpmap:96 opus/48000/2\r\n"), false, Party(), choice), 0);
  EXPECT_EQ(choice.selectedPayloadType, -1);
  EXPECT_GT(trace.Count("alice : ERROR: No matching codec"), 0);
}

}  // namespace
}  // namespace orun
