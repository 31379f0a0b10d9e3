/*
 * Checks the text lists and conversions of the serial-port settings, how the effective baud rate
 * is chosen, and how flow control maps between the four choices and FlowFlags. FlowControlOf reads
 * a choice from the flags, and ApplyFlowControl writes the flags for a choice. The parameterised
 * rows carry a name so that gtest reports each row by that name.
 */
#include "provisioning/com_port_settings.h"
#include "support/test_printers.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

// Order is checked as well as content, so reordering a list fails here. Custom is the first rate
// text but the last flow-control text.
TEST(ComPortSettingsTexts, ListTheDialogChoicesInOrder) {
  EXPECT_EQ(BaudRateTexts(),
            QStringList({"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                         "19200", "38400", "56000", "57600", "115200", "128000", "256000"}));
  EXPECT_EQ(DataBitsTexts(), QStringList({"5", "6", "7", "8"}));
  EXPECT_EQ(StopBitsTexts(), QStringList({"1", "1.5", "2"}));
  EXPECT_EQ(ParityTexts(), QStringList({"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(FlowControlTexts(), QStringList({"Hardware", "Software", "None", "Custom"}));
}

TEST(ComPortSettingsTexts, EveryTextReadsBackAsItsValue) {
  for (const QString& text : BaudRateTexts()) {
    // ASSERT returns from the test before the dereference on the next line can touch an empty
    // result, and the streamed text names the rate that did not parse.
    ASSERT_TRUE(BaudRateFromText(text)) << text.toStdString();
    EXPECT_EQ(BaudRateText(*BaudRateFromText(text)), text);
  }
  for (const QString& text : DataBitsTexts())
    EXPECT_EQ(DataBitsText(*DataBitsFromText(text)), text);
  for (const QString& text : StopBitsTexts())
    EXPECT_EQ(StopBitsText(*StopBitsFromText(text)), text);
  for (const QString& text : ParityTexts()) EXPECT_EQ(ParityText(*ParityFromText(text)), text);
  for (const QString& text : FlowControlTexts()) {
    EXPECT_EQ(FlowControlText(*FlowControlFromText(text)), text);
  }
}

// Parsing matches whole texts only. Case is ignored, but an unlisted number, a leading space, an
// empty text, a comma decimal or a trailing character each give no value.
TEST(ComPortSettingsTexts, ReadWithoutRegardToCaseAndRefuseOthers) {
  EXPECT_EQ(ParityFromText("even"), Parity::Even);
  EXPECT_EQ(ParityFromText("EVEN"), Parity::Even);
  EXPECT_EQ(FlowControlFromText("hARDWARE"), FlowControl::Hardware);
  EXPECT_EQ(BaudRateFromText("custom"), BaudRate::Custom);
  EXPECT_FALSE(BaudRateFromText("9601"));
  EXPECT_FALSE(BaudRateFromText(" 9600"));
  EXPECT_FALSE(BaudRateFromText(""));
  EXPECT_FALSE(StopBitsFromText("1,5"));
  EXPECT_FALSE(DataBitsFromText("9"));
  EXPECT_FALSE(ParityFromText("Evenx"));
}

// customBaudRate counts only while baudRate is Custom. A default ComPortSettings gives 9600, and
// choosing a listed rate ignores the stored 250000 again.
TEST(ComPortSettings, RateComesFromTheCustomRateOnlyWithCustom) {
  ComPortSettings settings;
  settings.customBaudRate = 250000;
  EXPECT_EQ(BaudRateValue(settings), 9600);
  settings.baudRate = BaudRate::Custom;
  EXPECT_EQ(BaudRateValue(settings), 250000);
  settings.baudRate = BaudRate::Br14400;
  EXPECT_EQ(BaudRateValue(settings), 14400);
}

struct FlowCase {
  const char* name;
  FlowFlags flags;
  FlowControl shownAs;
};
// Lets gtest print a row by its name in failure messages.
void PrintTo(const FlowCase& row, std::ostream* os) { *os << row.name; }

class FlowDisplay : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowDisplay, ShowsTheMatchingChoice) {
  EXPECT_EQ(FlowControlOf(GetParam().flags), GetParam().shownAs);
}

// Only the exact flag sets of Hardware, Software and None (the flags of a default ComPortSettings)
// map to those choices. Any other mix, such as CTS flow without the RTS handshake, only one of the
// two software flags, or an active RTS, shows as Custom.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowDisplay,
    ::testing::Values(
        FlowCase{"DesignValues", ComPortSettings{}.flow, FlowControl::None},
        FlowCase{"Hardware", {RtsControl::Handshake, true, false, false}, FlowControl::Hardware},
        FlowCase{"Software", {RtsControl::Inactive, false, true, true}, FlowControl::Software},
        FlowCase{"RtsActive", {RtsControl::Active, false, false, false}, FlowControl::Custom},
        FlowCase{
            "CtsWithoutHandshake", {RtsControl::Inactive, true, false, false}, FlowControl::Custom},
        FlowCase{"XonXoffOneWay", {RtsControl::Inactive, false, true, false}, FlowControl::Custom},
        FlowCase{
            "SoftwareWithActiveRts", {RtsControl::Active, false, true, true}, FlowControl::Custom}),
    [](const auto& info) { return std::string(info.param.name); });

// Each choice starts from a mixed flag set, which shows that ApplyFlowControl overwrites every
// flag FlowControlOf reads. Custom must leave the flags exactly as they were.
TEST(FlowChoice, SetsTheFlagsOfEachChoiceAndCustomKeepsThem) {
  const FlowFlags odd{RtsControl::Active, true, false, true};
  for (const FlowControl choice :
       {FlowControl::Hardware, FlowControl::Software, FlowControl::None}) {
    FlowFlags flags = odd;
    ApplyFlowControl(choice, flags);
    EXPECT_EQ(FlowControlOf(flags), choice) << FlowControlText(choice).toStdString();
  }
  FlowFlags flags = odd;
  ApplyFlowControl(FlowControl::Custom, flags);
  EXPECT_EQ(flags, odd);
}

// Software and None both drop the RTS handshake and CTS flow. None resets everything to the
// default-constructed flags.
TEST(FlowChoice, SoftwareAndNoneHoldRtsInactive) {
  FlowFlags flags{RtsControl::Handshake, true, false, false};
  ApplyFlowControl(FlowControl::Software, flags);
  EXPECT_EQ(flags.rts, RtsControl::Inactive);
  EXPECT_FALSE(flags.ctsOutputFlow);
  flags = {RtsControl::Active, true, true, true};
  ApplyFlowControl(FlowControl::None, flags);
  EXPECT_EQ(flags, FlowFlags{});
}

}  // namespace
}  // namespace orvex
