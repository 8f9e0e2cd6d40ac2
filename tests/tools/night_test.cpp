// The report's reading of collector logs: excerpts of stored records (the module's own texts)
// and the marks and figures each must give; the collector's date stamp, made and read back;
// and the page's escaping of what a line may carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "night.h"
#include "night_html.h"
#include "received_stamp.h"

namespace {

using ndlog::Night;

// A stored record of process `pid`, thread `thread`, at second `second` past 03:00 local time
// (UTC+01:00).
std::string R(unsigned pid, const char* thread, int level, const std::string& message, int second) {
    // The minute is not carried into an hour, so `second` has to stay below 3600. Second 65 gives
    // the stamp "2027-01-05T03:01:05.000+01:00" and the clock "03:01:05:000".
    char stamp[64], clock[32];
    std::snprintf(stamp, sizeof stamp, "2027-01-05T03:%02d:%02d.000+01:00", second / 60, second % 60);
    std::snprintf(clock, sizeof clock, "03:%02d:%02d:000", second / 60, second % 60);
    // Two spaces part the fields, as in a line the collector shows, with the received stamp put in
    // front. The closing line feed lets records be joined with a plus into one log.
    return std::string(stamp) + "  " + clock + "  p:" + std::to_string(pid) + "  t:0x" + thread + "  L" +
           std::to_string(level) + "  " + message + "\n";
}

// "Initialize, arming S_OK, Uninitialize S_OK" for each process, "p:1 [..] p:2 [..]".
std::string Marks(const Night& night) {
    // The processes come out in the order the night holds them, so the expected texts fix that
    // order as well as the order of the marks.
    std::string out;
    for (const ndlog::Process& p : night.processes) {
        out += (out.empty() ? "p:" : " p:") + std::to_string(p.id) + " [";
        for (std::size_t i = 0; i < p.marks.size(); ++i) {
            const ndlog::Mark& m = p.marks[i];
            out += (i ? ", " : "") + std::string(ndlog::MarkKindName(m.kind));
            // Two kinds carry a detail in their name: a wake reason gives "wake reason:packet",
            // and a line of level 3 gives "line3". The result follows after a space only if there
            // is one, so a bind stays plain "bind" while an arming reads "arming S_OK".
            if (m.kind == ndlog::MarkKind::WakeReason) out += std::string(":") + ndlog::WakeName(m.wake);
            if (m.kind == ndlog::MarkKind::Line) out += std::to_string(m.level);
            if (!m.result.empty()) out += " " + m.result;
        }
        out += "]";
    }
    return out;
}

// The whole log's figures: "armed/refused wakes(nd,packet,none,error,other) binds/unbinds
// ended unrecognised".
std::string Figures(const Night& night) {
    // The armings counted include the refused ones, hence the subtraction: three armings of which
    // two were refused give "1/2". The five wake counts are written without separators, so a case
    // must keep each below ten to stay readable; "21111" is two wakes by Net Detect and one of
    // each other kind.
    const ndlog::Summary& s = night.whole;
    return std::to_string(s.armings - s.armingsRefused) + "/" + std::to_string(s.armingsRefused) + " " +
           std::to_string(s.wakes[0]) + std::to_string(s.wakes[1]) + std::to_string(s.wakes[2]) +
           std::to_string(s.wakes[3]) + std::to_string(s.wakes[4]) + " " + std::to_string(s.binds) + "/" +
           std::to_string(s.unbinds) + " " + std::to_string(s.endedWithoutUninitialize) + " " +
           std::to_string(night.unrecognised.size());
}

// These four texts recur in the cases. The zero at the end of kUninit is what reads as S_OK;
// another case ends the same text in 80040302 and expects ND_E_NOT_INITIALIZED. kBefore and kAfter
// together do not yet settle an arming, since a refusal may still follow on the same thread.
const std::string kInit = "Net Detect ELWAWLAN:  Performing Library Initialize";
const std::string kUninit = "Net Detect:  return value from Network impl = 0";
const std::string kBefore = "Net Detect:  Before Wait Period=30seconds, Scan Interval = 60seconds";
const std::string kAfter = "Net Detect:  After SetNetDetectState";

// Each case goes through the reader once and is compared twice, as a sequence of marks and as
// totals, so a mark that is right but counted wrongly also fails.
TEST(NightReader, ReadsEachKindOfMarkAndTheFigures) {
    struct Case {
        const char* what;
        std::string log;
        const char* marks;
        const char* figures;
    };
    // In the first case the first arming has no complaint before the next one begins, so it counts
    // as S_OK; the second is refused by the power line after its kAfter; the invalid scan time is
    // a refused arming although no kBefore came first. That makes "1/2". An error line that
    // settles an arming or is a bind, an unbind or an Uninitialize gives no "line3" besides, but
    // the library that did not load gives both a result and a line of its own.
    const Case cases[] = {
        {"the maker's arming: the power test's silence is S_OK, its refusal names the result",
         R(1, "A", 6, kInit, 0) + R(1, "A", 6, kBefore, 1) + R(1, "A", 6, kAfter, 1) + R(1, "A", 6, kBefore, 2) +
             R(1, "A", 6, kAfter, 2) + R(1, "A", 6, "Net Detect:  Device power not enabled", 2) +
             R(1, "B", 6, "Net Detect:  Invalid Scan Time", 3) + R(1, "C", 3, kUninit, 4),
         "p:1 [Initialize, arming S_OK, arming ND_E_DEVICE_POWER_OFF, arming ERROR_INVALID_PARAMETER, "
         "Uninitialize S_OK]",
         "1/2 00000 0/0 0 0"},
        {"the maker's failed library call and power test",
         R(1, "A", 6, kBefore, 1) + R(1, "A", 3, "Net Detect:  Error Enabling net detect adapter Error=0x1f\\n", 1) +
             R(1, "A", 6, kBefore, 2) + R(1, "A", 6, kAfter, 2) +
             R(1, "A", 3, "Net Detect:  Error in call to power test function, powerEnabled=0.", 2) + R(1, "A", 3, kUninit, 3),
         "p:1 [arming ND_E_DRIVER_CALL_FAILED, arming ND_E_POWER_TEST_FAILED, Uninitialize S_OK]", "0/2 00000 0/0 0 0"},
        {"Broadcom's arming: its leaving line, and its refusal while the deferred start is pending",
         R(2, "A", 6, "Net Detect BRCM:  In ConfigNetDetectFeature", 1) +
             R(2, "A", 3, "Net Detect BRCM:  Error in D3OPSGetAdapterList 0x5", 1) +
             R(2, "A", 6, "Net Detect BRCM:  Before D3OPSWifiSetNetDetectState Handle = 0x1001", 1) +
             R(2, "A", 6, "Net Detect BRCM:  After SetNetDetectState", 1) +
             R(2, "A", 6, "Net Detect BRCM:  Leaving ConfigNetDetectFeature", 1) +
             R(2, "A", 6, "Net Detect BRCM:  In ConfigNetDetectFeature", 2) +
             R(2, "A", 6, "Net Detect BRCM:  Initialization Pending", 2) +
             R(2, "A", 6, "Net Detect BRCM:  In ConfigNetDetectFeature - Error in Initialization state", 2) +
             R(2, "B", 3, kUninit, 3),
         "p:2 [line3, arming S_OK, arming ND_E_INIT_PENDING, Uninitialize S_OK]", "1/1 00000 0/0 0 0"},
        {"wake reasons: a reading asked twice is one wake; an arming between makes another",
         R(1, "A", 6, "Net Detect:  Tarsk Wake Reason code=0x1\\n", 1) +
             R(1, "A", 6, "Net Detect:  Tarsk Wake Reason code=0x1\\n", 1) + R(1, "A", 6, kBefore, 2) +
             R(1, "A", 6, kAfter, 2) + R(1, "A", 6, "Net Detect:  Tarsk Wake Reason code=0x1\\n", 3) +
             R(1, "A", 6, "Sizes are 64 64 34", 4) + R(1, "A", 6, "Net Detect:  Tarsk Wake Reason code=0x0\\n", 5) +
             R(1, "A", 3, "Net Detect:  Error retrieving the wake reason  Error=0x5\\n", 6) +
             R(1, "A", 6, "Net Detect BRCM:  BRCM Wake Reason code=0x3", 7) + R(1, "B", 3, kUninit, 8),
         "p:1 [wake reason:Net Detect, arming S_OK, wake reason:Net Detect, wake reason:packet, wake reason:none, "
         "wake reason:error ELWA_WAKE_ERROR, wake reason:other, Uninitialize S_OK]",
         "1/0 21111 0/0 0 0"},
        {"bind and unbind from both backends, the deferred initialization's attempts and failure",
         R(1, "E", 6, "Net Detect:  Received BIND event", 1) + R(1, "E", 3, "Net Detect:  Received UNBIND event", 2) +
             R(1, "E", 3, "Net Detect BRCM:  Received BIND event", 3) +
             R(1, "A", 6, "Net Detect:  Entering Defered Initialization", 4) +
             R(1, "D", 6, "Net Detect:  In Async Initialize Did not get adapter list", 5) +
             R(1, "D", 6, "Net Detect:  Successful Defered Initialization", 6) +
             R(1, "D", 6, "Net Detect:  Error in number of iteration attempts to get a valid adapter list", 7) +
             R(1, "C", 3, "Net Detect:  return value from Network impl = 80040302", 8),
         "p:1 [bind, unbind, bind, deferred initialization, deferred attempt failed, deferred initialization done, "
         "deferred initialization failed ND_E_DEFERRED_INIT_FAILED, Uninitialize ND_E_NOT_INITIALIZED]",
         "0/0 00000 2/1 0 0"},
        {"a process that ends without Uninitialize; lines of levels 1 to 4 are marks of their own",
         R(3, "A", 6, kInit, 1) + R(3, "A", 1, "OEM default registry path does not exist.", 1) +
             R(3, "A", 4, "some warning", 2) + R(3, "A", 6, "Net Detect:  In Async Initialize", 3) +
             R(3, "A", 3, kUninit, 4) + R(3, "A", 6, kInit, 5) + R(3, "A", 6, "Net Detect BRCM:  Entering Initialize", 5),
         "p:3 [Initialize, line1, line4, Uninitialize S_OK, Initialize, ended without Uninitialize]",
         "0/0 00000 0/0 1 0"},
        {"an Initialize that found no library, and one whose library did not load, leave nothing to end",
         R(8, "A", 6, kInit, 1) + R(8, "A", 6, kInit, 2) + R(8, "A", 6, "Net Detect:  Entering Initialize", 2) +
             R(8, "A", 3, "Net Detect:  Error Loading Brisen Library Error=0x2\\n", 2),
         "p:8 [Initialize, Initialize ERROR_FILE_NOT_FOUND, line3]", "0/0 00000 0/0 0 0"},
        {"two interleaved processes: each arming's outcome stays with its own process and thread",
         R(4, "A", 6, kBefore, 1) + R(5, "A", 6, kBefore, 1) + R(4, "A", 6, kAfter, 2) + R(5, "A", 6, kAfter, 2) +
             R(5, "E", 6, "Net Detect:  Received BIND event", 2) +
             R(5, "A", 6, "Net Detect:  Device power not enabled", 3) + R(4, "A", 6, "Net Detect:  In Async Initialize", 3) +
             R(4, "B", 3, kUninit, 4) + R(5, "B", 3, kUninit, 4),
         "p:4 [arming S_OK, Uninitialize S_OK] p:5 [arming ND_E_DEVICE_POWER_OFF, bind, Uninitialize S_OK]",
         "1/1 00000 1/0 0 0"},
        {"unrecognised lines are counted, a continuation joins its record",
         "garbage at the start\n" + R(6, "A", 6, kInit, 1) + "                               continued\n" +
             "2027-01-05T03:00:02.000+01:00  ?  p:6  not the module's form\n" + R(6, "A", 3, kUninit, 3),
         "p:6 [Initialize, Uninitialize S_OK]", "0/0 00000 0/0 0 2"},
    };
    for (const Case& c : cases) {
        // A new reader for each case, because processes and armings still open in one log must not
        // reach into the next.
        ndlog::NightReader reader;
        reader.Read(c.log);
        // Finish has to come after the last record: that a process ended without Uninitialize
        // shows only once no more lines can follow.
        const Night night = reader.Finish();
        EXPECT_EQ(Marks(night), c.marks) << c.what;
        EXPECT_EQ(Figures(night), c.figures) << c.what;
    }
}

TEST(NightReader, KeepsEveryLineBehindSomeMarkAndTellsALowLevel) {
    ndlog::NightReader reader;
    // Six records, at positions 0 to 5. Record 0 comes before the arming starts, record 2 is
    // another thread's in the middle of it, and record 5 has no later mark to belong to; these are
    // the places where a line could be lost.
    const std::string log = R(1, "A", 6, "Net BrisenIntf:  WifiGetAdapterList returning 0x0", 0) + R(1, "A", 6, kBefore, 1) +
                            R(1, "B", 6, "COM initialized in thread[0xb], hr=0x0", 1) + R(1, "A", 6, kAfter, 1) +
                            R(1, "A", 6, "Net Detect:  Device power not enabled", 1) + R(1, "B", 6, "after the last mark", 2);
    reader.Read(log);
    const Night night = reader.Finish();
    ASSERT_EQ(night.processes.size(), 1u);
    const ndlog::Process& p = night.processes[0];
    ASSERT_EQ(p.marks.size(), 2u);   // the arming and the trace's end
    // The arming holds its thread's lines since the thread's last mark; the other thread's
    // lines after it join the process's last mark.
    EXPECT_EQ(p.marks[0].lines, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(night.LevelTooLow());
    // With its only arming refused the process counts as not armed, and the refusal is told with
    // both its name and the text of the line that showed it.
    EXPECT_EQ(ndlog::Sentence(p), "Not armed; one arming refused: ND_E_DEVICE_POWER_OFF (Device power not enabled); "
                                  "its trace ends without Uninitialize.");

    // This log holds lines of levels 1 and 3 only, so the lack of armings proves nothing: they are
    // traced at level 6. The sentence and the page must both say so, or a reader would take the
    // night for one without armings.
    ndlog::NightReader level4;
    level4.Read(R(7, "A", 1, "OEM default registry path does not exist.", 0) + R(7, "A", 3, kUninit, 1));
    const Night low = level4.Finish();
    EXPECT_TRUE(low.LevelTooLow());
    EXPECT_EQ(ndlog::Sentence(low.processes[0]),
              "Not armed; no line above level 3: armings and wake reasons need LoggingLevel 6.");
    EXPECT_NE(ndlog::NightHtml(low, "t").find("Set LoggingLevel 6"), std::string::npos);
}

TEST(NightReader, SentenceCountsArmingsWakesAndRefusals) {
    ndlog::NightReader reader;
    std::string log;
    int second = 0;
    // Four armings start at seconds 0, 2, 4 and 6, and the first three are each followed by a wake
    // a second later. The new arming before each wake keeps equal readings from being taken for
    // one wake asked twice.
    for (int i = 0; i < 4; ++i, second += 2) {
        log += R(1, "A", 6, kBefore, second) + R(1, "A", 6, kAfter, second);
        if (i < 3) log += R(1, "A", 6, "Net Detect:  Tarsk Wake Reason code=0x1\\n", second + 1);
    }
    // The fifth arming, at second 8, is refused, so it must be left out of the four. Its start
    // also settles the fourth as S_OK, which had neither a wake nor a refusal. The Uninitialize at
    // second 9 keeps the remark about an unfinished trace out of the sentence.
    log += R(1, "A", 6, kBefore, second) + R(1, "A", 6, kAfter, second) +
           R(1, "A", 6, "Net Detect:  Device power not enabled", second) + R(1, "B", 3, kUninit, second + 1);
    reader.Read(log);
    const Night night = reader.Finish();
    EXPECT_EQ(ndlog::Sentence(night.processes[0]),
              "Armed 4 times, woke 3 times by Net Detect; one arming refused: ND_E_DEVICE_POWER_OFF (Device power not "
              "enabled).");
}

TEST(NightPage, EscapesWhatALineCarries) {
    ndlog::NightReader reader;
    // At level 3 the text becomes a mark of its own, so it is sure to have a place in the page.
    reader.Read(R(1, "A", 3, "</script><b>&\"", 0));
    const std::string page = ndlog::NightHtml(reader.Finish(), "a <log>");
    EXPECT_EQ(page.find("<b>&"), std::string::npos);
    // A browser ends a script at the first closing tag, even inside a quoted string, so this text
    // must not appear as it came.
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
    EXPECT_NE(page.find("a &lt;log&gt;"), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cb\\u003e\\u0026\\\""), std::string::npos);
    // Nothing comes from outside the page.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
}

TEST(ReceivedStamp, MakesAndReadsIsoStampsWithTheirOffset) {
    // The fields run from year to millisecond, then the offset from UTC in minutes, negative to
    // the west: -330 is -05:30. The UTC value is the local time less the offset, so 03:00:07.042
    // at +60 is 02:00:07.042, and 23:59:59.999 at -330 falls on the next day and year in UTC.
    const struct {
        ndlog::ReceivedTime time;
        const char* text;
        int64_t utcMs;
    } cases[] = {
        {{2027, 1, 5, 3, 0, 7, 42, 60}, "2027-01-05T03:00:07.042+01:00", 1799114407042},
        {{2026, 12, 31, 23, 59, 59, 999, -330}, "2026-12-31T23:59:59.999-05:30", 1798781399999},
        {{1970, 1, 1, 0, 0, 0, 0, 0}, "1970-01-01T00:00:00.000+00:00", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ndlog::FormatReceivedStamp(c.time), c.text);
        // Starts at -1 because the third case expects 0, which a parser that wrote nothing could
        // otherwise seem to return.
        int64_t ms = -1;
        ndlog::ReceivedTime back{};
        ASSERT_TRUE(ndlog::ParseReceivedStamp(c.text, &ms, &back)) << c.text;
        EXPECT_EQ(ms, c.utcMs) << c.text;
        EXPECT_EQ(back.offsetMinutes, c.time.offsetMinutes);
    }
    int64_t ms;
    // In turn: a month that does not exist, a space in place of the T, no milliseconds, and a
    // shown line that has only the module's clock. The time parts are optional to the caller, who
    // may pass null for them.
    for (const char* bad : {"2027-13-05T03:00:07.042+01:00", "2027-01-05 03:00:07.042+01:00", "2027-01-05T03:00:07+01:00",
                            "03:00:07:042  p:1"}) {
        EXPECT_FALSE(ndlog::ParseReceivedStamp(bad, &ms, nullptr)) << bad;
    }
    // The present time and zone differ from run to run, so only the length and the reading back
    // are checked. The length is fixed because each field is padded with zeros and the offset is
    // always written with its sign.
    const std::string now = ndlog::FormatReceivedStamp(ndlog::ReceivedNow());
    EXPECT_EQ(now.size(), ndlog::kReceivedStampLength);
    EXPECT_TRUE(ndlog::ParseReceivedStamp(now, &ms, nullptr)) << now;
    // A shown line's continuation stays under its text, past the stamp.
    EXPECT_EQ(ndlog::StoredRecord("S", "a\n  b"), "S  a\n     b");
}

}  // namespace
