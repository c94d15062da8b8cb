// What a connection carries, decided from its first bytes however split, when its opening is whole, and the
// configuration text sent to peers.
#include "telemetry/capture/ClientConfigText.h"
#include "telemetry/capture/ConnectionKindDetector.h"
#include "telemetry/capture/ConnectionOpening.h"
#include "telemetry/capture/StreamSignature.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace telemetry {
namespace {

// The first bytes of a connection are fed in pieces to a detector or an opening, and the cases
// check that the place of the cuts does not change the outcome. The detector names the kind of
// connection and holds the reads that came before the deciding one; the opening keeps the bytes
// themselves and tells when they are whole and whether a frame has followed. Openings that never
// become whole, or never bring a frame, are stopped at a size bound. The signature check and the
// removal of password lines are plain functions without state between calls.
std::string text(const std::uint8_t* bytes, std::size_t count) { return {reinterpret_cast<const char*>(bytes), count}; }

struct StartCase {
    const char* what;
    std::vector<std::string> reads;
    ConnectionKind kind;
    std::size_t decidingRead;  // index of the read that decided; reads.size() when none did
};

// The length is passed explicitly because the signature is an array of bytes, not a terminated
// string.
const std::string signature(reinterpret_cast<const char*>(telemetryStreamSignature.data()), telemetryStreamSignature.size());

TEST(ConnectionKindDetector, DecidesOnceEnoughBytesHaveArrivedInAnySplit)
{
    // A row that never decides names its number of reads as the deciding one: "seven bytes only"
    // has a single read, so it expects 1, while "wrong eighth byte" has two reads and decides at
    // index 1.
    const StartCase cases[] = {
        {"whole signature", {signature + "rest"}, ConnectionKind::telemetryStream, 0},
        {"signature in three reads", {signature.substr(0, 2), signature.substr(2, 5), signature.substr(7) + "x"},
         ConnectionKind::telemetryStream, 2},
        {"signature byte by byte", {"\x0A", "\x23", "\x0D", ".", "v", "a", "l", "u"}, ConnectionKind::telemetryStream, 7},
        {"seven bytes only", {signature.substr(0, 7)}, ConnectionKind::undecided, 1},
        {"wrong first byte", {"\x0B"}, ConnectionKind::notTelemetry, 0},
        {"wrong eighth byte", {signature.substr(0, 7), "X"}, ConnectionKind::notTelemetry, 1},
        {"request", {"*MC1*"}, ConnectionKind::clientConfigRequest, 0},
        {"request in pieces", {"*", "MC", "1*and more"}, ConnectionKind::clientConfigRequest, 2},
        {"other request", {"*MC2*"}, ConnectionKind::notTelemetry, 0},
        {"request cut short", {"*MC1"}, ConnectionKind::undecided, 1},
    };
    for (const StartCase& c : cases) {
        ConnectionKindDetector detector;
        // The number of reads stands for "none decided" and also lets the loop below note the
        // first decision alone.
        std::size_t deciding = c.reads.size();
        std::string held;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.reads[i].data());
            // Later reads are still examined after the decision, so the kind compared at the end
            // has also survived them. The held bytes are copied at the deciding read.
            if (detector.examine(bytes, c.reads[i].size()) != ConnectionKind::undecided && deciding == c.reads.size()) {
                deciding = i;
                held = text(detector.heldBytes(), detector.heldCount());
            }
        }
        EXPECT_EQ(detector.kind(), c.kind) << c.what;
        EXPECT_EQ(deciding, c.decidingRead) << c.what;
        std::string before;
        // The deciding read is left out, as the caller still has it in hand. For "request in
        // pieces" the third read decides, so the held bytes must be "*MC".
        for (std::size_t i = 0; i < deciding && i < c.reads.size(); ++i)
            before += c.reads[i];
        // An undecided row has nothing to compare, since its held bytes were never copied.
        if (deciding < c.reads.size()) {
            EXPECT_EQ(held, before) << c.what << ": the earlier reads are held for the queue";
        }
    }
}

TEST(ConnectionKindDetector, KeepsItsDecision)
{
    ConnectionKindDetector detector;
    detector.examine(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size());
    const std::string other = "*MC1*";
    EXPECT_EQ(detector.examine(reinterpret_cast<const std::uint8_t*>(other.data()), other.size()),
              ConnectionKind::telemetryStream);
    // The signature came whole in the first read, so there was no earlier read to hold, and the
    // later request adds none.
    EXPECT_EQ(detector.heldCount(), 0u);
}

using testing::versionObject;

TEST(ConnectionOpening, AStreamIsWholeOnceItsVersionObjectHasArrivedInAnySplit)
{
    const std::vector<std::uint8_t> version = versionObject("3,2");
    // The cut runs from 1 to one less than the length, so both parts have at least one byte and
    // the first is never the whole object.
    for (std::size_t cut = 1; cut < version.size(); ++cut) {
        ConnectionOpening opening;
        EXPECT_EQ(opening.add(version.data(), cut), OpeningState::incomplete) << "cut after " << cut;
        EXPECT_EQ(opening.add(version.data() + cut, version.size() - cut), OpeningState::complete)
            << "cut after " << cut;
        EXPECT_EQ(opening.bytes(), version);
    }
    const std::vector<std::uint8_t> stream = testing::makeTelemetryStream(2, 1).bytes;
    ConnectionOpening opening;
    EXPECT_EQ(opening.add(stream.data(), stream.size()), OpeningState::complete);
    EXPECT_EQ(opening.bytes(), stream) << "the bytes after the version object are kept with it";
    ConnectionOpening alone;
    alone.add(version.data(), version.size());
    // These four bytes reach an opening that is already complete: the state must stay as it is and
    // the size must still grow by four.
    EXPECT_EQ(alone.add(stream.data(), 4), OpeningState::complete);
    EXPECT_EQ(alone.bytes().size(), version.size() + 4) << "what follows a whole opening is kept";
}

// However the bytes after the version are split, and whether they came with it or after it, the opening holds a
// frame once a whole one has arrived, and not before; a configuration request never does.
TEST(ConnectionOpening, AStreamIsFramedOnceAWholeFrameHasFollowedItsVersion)
{
    const std::size_t versionLength = versionObject().size();
    for (const testing::TrailingBytes& k : testing::trailingByteCases()) {
        const std::vector<std::uint8_t> bytes = testing::versionAndTrailingBytes(k.count);
        // The first cut falls one byte before the end of the version, so the second add finishes
        // it; the last cut leaves the second add with no bytes at all, which must change nothing.
        for (std::size_t cut = versionLength - 1; cut <= bytes.size(); ++cut) {
            ConnectionOpening opening;
            opening.add(bytes.data(), cut);
            opening.add(bytes.data() + cut, bytes.size() - cut);
            ASSERT_EQ(opening.state(), OpeningState::complete) << k.what << ", cut after " << cut;
            EXPECT_EQ(opening.framed(), k.wholeFrame) << k.what << ", cut after " << cut;
            // For a whole stream the two answers are opposites. The request further down shows
            // that this does not hold for every opening: it is neither framed nor waiting.
            EXPECT_EQ(opening.awaitsFrame(), !k.wholeFrame) << k.what << ", cut after " << cut;
        }
    }
    ConnectionOpening request;
    request.add(reinterpret_cast<const std::uint8_t*>("*MC1*"), 5);
    EXPECT_FALSE(request.framed());
    EXPECT_FALSE(request.awaitsFrame());
}

// A stream followed for its first frame is not followed past a bound: one that sends no frame is not read on and on.
TEST(ConnectionOpening, AStreamIsFollowedForItsFirstFrameOnlySoFar)
{
    testing::NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    // Each object carries a name of 1000 characters and none is a frame, so the stream reaches the
    // bound without giving the opening what it waits for.
    while (encoder.size() < ConnectionOpening::longestWaitForFrame)
        encoder.object(".value", {"name", "value"}).string(".qvx.name").string(std::string(1000, 'n'));
    const std::vector<std::uint8_t> bytes = encoder.take();
    ConnectionOpening opening;
    std::size_t taken = 0;
    // The first piece is added without asking, since an opening with no bytes has no stream to
    // follow yet. After that the loop goes on just as long as the opening wants more.
    for (; taken < bytes.size() && (taken == 0 || opening.awaitsFrame()); taken += 512)
        opening.add(bytes.data() + taken, std::min<std::size_t>(512, bytes.size() - taken));
    EXPECT_FALSE(opening.framed());
    EXPECT_FALSE(opening.awaitsFrame());
    // The bound is checked as pieces of 512 bytes arrive, so the piece that crosses it may be kept
    // whole.
    EXPECT_LE(opening.bytes().size(), ConnectionOpening::longestWaitForFrame + 512);
}

TEST(ConnectionOpening, EndsInARejectionForAnythingButAVersionObjectOrARequest)
{
    // The text alone is as long as the whole bound, so the bytes around it push the object past
    // the limit.
    const std::vector<std::uint8_t> longFirstValue =
        versionObject(std::string(ConnectionOpening::longestFirstValue, 'x'));
    const std::string request = "*MC1*";
    const std::string http = "GET / HTTP/1.1";
    std::vector<std::uint8_t> foreign = versionObject("3,2");
    *(std::find(foreign.begin(), foreign.end(), std::uint8_t{0x06}) + 1) = 0x7E;  // the name: a string never sent
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        OpeningState state;
    };
    const Case cases[] = {
        {"configuration request", {request.begin(), request.end()}, OpeningState::complete},
        {"http", {http.begin(), http.end()}, OpeningState::rejected},
        {"signature, then what no stream holds", foreign, OpeningState::rejected},
        {"a first value longer than a version object can be", longFirstValue, OpeningState::rejected},
    };
    for (const Case& c : cases) {
        ConnectionOpening opening;
        OpeningState state = OpeningState::incomplete;
        // Feeding stops at the first state other than incomplete. That is why the kept bytes can
        // pass the bound by one piece of 512 at most, even for the overlong value.
        for (std::size_t sent = 0; sent < c.bytes.size() && state == OpeningState::incomplete; sent += 512)
            state = opening.add(c.bytes.data() + sent, std::min<std::size_t>(512, c.bytes.size() - sent));
        EXPECT_EQ(state, c.state) << c.what;
        EXPECT_LE(opening.bytes().size(), ConnectionOpening::longestFirstValue + 512) << c.what;
    }
}

TEST(StreamSignature, NeedsAllEightBytes)
{
    EXPECT_TRUE(fileSignatureMatches(telemetryStreamSignature.data(), 8));
    EXPECT_FALSE(fileSignatureMatches(telemetryStreamSignature.data(), 7));
    // Equal to the signature up to the last byte, which is 0x76 instead of 0x75 ('u'), so a
    // comparison of fewer than eight bytes would wrongly accept it.
    const std::uint8_t other[8] = {0x0A, 0x23, 0x0D, 0x2E, 0x76, 0x61, 0x6C, 0x76};
    EXPECT_FALSE(fileSignatureMatches(other, 8));
}

TEST(ClientConfigText, PasswordLinesAreLeftOutAndNothingElse)
{
    // The line goes together with its line end and with the label after the comma, so no empty
    // line stays behind.
    EXPECT_EQ(withoutPassword("Version = 1\nTelemetryPassword = s3cret,Detailed Telemetry Password\n"
                              "CPUCapture = true,CPU Usage\n"),
              "Version = 1\nCPUCapture = true,CPU Usage\n");
    // Blanks before the key, a missing space around the equals sign and a line end of two
    // characters make no difference.
    EXPECT_EQ(withoutPassword("Version = 1\r\n  TelemetryPassword=x\r\nSamplerEnabled = false\r\n"),
              "Version = 1\r\nSamplerEnabled = false\r\n");
    // The last line has no line end of its own; the one before it must keep its own.
    EXPECT_EQ(withoutPassword("A = 1\nTelemetryPassword = last"), "A = 1\n");
    // A longer key that starts with the same letters stays, and so does a line that has the key in
    // its value: the whole key must stand at the start of the line.
    EXPECT_EQ(withoutPassword("TelemetryPasswordHint = kept\nNotes = TelemetryPassword = kept\n"),
              "TelemetryPasswordHint = kept\nNotes = TelemetryPassword = kept\n");
    EXPECT_EQ(withoutPassword(""), "");
}

}
}
