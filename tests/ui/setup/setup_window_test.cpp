/*
 * Tests the setup window (TForm2) the way the program runs it. Each test builds a settings store
 * on an INI file in a temporary folder, creates the window through RunGuarded and FormCreate,
 * types into its fields and clicks its buttons. It then checks three things: the bytes that reach
 * a pseudo-terminal, the boxes the fake prompts recorded, and the values the backend wrote. Start
 * replaces the window and store to stand for a restart. StorePort and the inner-scope stores write
 * settings beforehand so they load at creation. The port dialog is answered either by a test
 * function in AnsweringPortDialogs or, with ModalPortDialogs, by the real dialog through
 * AnswerNextPortDialog.
 */
#include "ui/setup/setup_window.h"

#include "core/guard.h"
#include "modal_answer.h"
#include "provisioning/access_recording_backend.h"
#include "pseudo_terminal.h"
#include "settings/settings_keys.h"
#include "support/fake_prompts.h"
#include "support/test_printers.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace orvex {
namespace {

using Status = SettingsBackend::Status;
using Kind = test::FakePrompts::Kind;

// Answers the port settings dialog with a function of the test.
class AnsweringPortDialogs : public PortDialogs {
 public:
  // Counts each call and records the parent so tests can check who owns the dialog; with no answer
  // set it returns false and leaves the settings untouched.
  bool ShowSetupDialog(ComPortSettings& settings, QWidget* parent) override {
    ++shown;
    owner = parent;
    return answer ? answer(settings) : false;
  }

  // May change the settings in place; its return value is what ShowSetupDialog returns.
  std::function<bool(ComPortSettings&)> answer;
  int shown = 0;
  QWidget* owner = nullptr;
};

class SetupWindowTest : public ::testing::Test {
 protected:
  // Every test talks to the pseudo-terminal, so a failure here stops the test before its body
  // runs.
  void SetUp() override { ASSERT_TRUE(pty_.isValid()); }

  // A store on the settings file; each one stands for one run of the program.
  std::unique_ptr<SettingsStore> NewStore() {
    // Every store opens the same file name in dir_, so stores made one after another share their
    // settings; backend_ is left pointing at the newest store's backend, which that store owns.
    auto backend = std::make_unique<test::AccessRecordingBackend>(
        dir_.filePath(QStringLiteral("orvex-controller.ini")));
    backend_ = backend.get();
    return std::make_unique<SettingsStore>(std::move(backend), prompts_);
  }

  // Starts the program's setup window anew, as a restart would.
  TForm2& Start(PortDialogs* dialogs = nullptr) {
    // The old window is destroyed first, while the store it was built on still exists.
    window_.reset();
    store_ = NewStore();
    // Without an explicit dialogs object the test-answered dialogs_ is used.
    window_ = std::make_unique<TForm2>(*store_, prompts_, dialogs ? *dialogs : dialogs_);
    // FormCreate runs guarded, as in the program, so a failure while loading ends up as a box in
    // prompts_ instead of escaping the test.
    RunGuarded(prompts_, [this] { window_->FormCreate(); });
    window_->show();
    return *window_;
  }

  // Writes only the Port value, through a store of its own that is gone when this returns, so the
  // next Start loads it from the file.
  void StorePort(const QString& port) {
    auto store = NewStore();
    ASSERT_EQ(store->backend().writeString(ComPortKey, "Port", port), Status::Ok);
  }

  template <typename Widget>
  Widget* Find(const char* name) {
    auto* found = window_->findChild<Widget*>(QString::fromLatin1(name));
    // A missing widget fails the expectation and names the widget that was looked for.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void Type(const char* field, const QString& text) { Find<QLineEdit>(field)->setText(text); }
  // A real mouse click through QTest, so the button reacts as it would for a user.
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }

  // Members are destroyed in reverse order: window_ goes before store_, and both before prompts_,
  // pty_ and dir_, which they use.
  QTemporaryDir dir_;
  test::FakePrompts prompts_;
  AnsweringPortDialogs dialogs_;
  test::PseudoTerminal pty_;
  // Not owned; the store it belongs to owns it.
  test::AccessRecordingBackend* backend_ = nullptr;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<TForm2> window_;
};

TEST_F(SetupWindowTest, LooksAsDesigned) {
  TForm2& window = Start();
  EXPECT_EQ(window.objectName(), "Form2");
  EXPECT_EQ(window.windowTitle(), "Setup");
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(window.size(), QSize(278, 334));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.isWindow());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  const QPoint desktopCentre = window.screen()->availableGeometry().center();
  // The window must be centred on the available desktop area to within 2 pixels, counted as a
  // Manhattan distance.
  EXPECT_LE((window.geometry().center() - desktopCentre).manhattanLength(), 2);

  for (const char* field : {"ssid", "pass"}) EXPECT_EQ(Find<QLineEdit>(field)->text(), "");
  // The network name shows as typed; the pass phrase is hidden until asked for.
  EXPECT_EQ(Find<QLineEdit>("ssid")->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(Find<QLineEdit>("pass")->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Find<QCheckBox>("ShowPass")->isChecked());
  QStringList labels;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // Each label is expected to have a buddy field; the list pairs each caption with the name of
    // its field.
    labels.append(label->text() + "->" + label->buddy()->objectName());
  }
  EXPECT_EQ(labels, QStringList({"SSID->ssid", "PASS PHRASE->pass"}));
  EXPECT_EQ(Find<QPushButton>("VrShadowButton1")->text(), "Write network settings");
  EXPECT_EQ(Find<QPushButton>("VirtualPort")->text(), "Set virtual port");
  EXPECT_TRUE(prompts_.boxes.empty());
}

struct WriteCase {
  const char* name;
  QString ssid;
  QString pass;
  QByteArray bytes;
};
// Lets gtest show the case name instead of raw bytes.
void PrintTo(const WriteCase& row, std::ostream* os) { *os << row.name; }

class SetupWindowWrite : public SetupWindowTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SetupWindowWrite, SendsTheLineByteForByte) {
  // The port is stored before Start so the window loads it; after the click the whole line must be
  // on the pseudo-terminal and the port closed again.
  StorePort(pty_.portName());
  TForm2& window = Start();
  Type("ssid", GetParam().ssid);
  Type("pass", GetParam().pass);
  Click("VrShadowButton1");

  // Comparing hex strings makes a failure show every byte readably.
  EXPECT_EQ(pty_.ReadAll().toHex(' '), GetParam().bytes.toHex(' '));
  // The message after << is built only when the expectation fails, that is when there is at least
  // one box, so front() always has an element.
  EXPECT_TRUE(prompts_.boxes.empty()) << prompts_.texts().front().toStdString();
  EXPECT_FALSE(window.comPort1().isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupWindowWrite,
    ::testing::Values(
        WriteCase{"FourAndThreeLetters", "Home", "abc",
                  QByteArray::fromHex("23 486f6d65 7c 4f72766578 7c 616263 7c 0d")},
        WriteCase{"BothEmpty", "", "", QByteArray::fromHex("23 7c 4f72766578 7c 7c 0d")},
        WriteCase{"AccentedPassPhrase", "Home", u"caf\u00e9"_qs,
                  QByteArray::fromHex("23 486f6d65 7c 4f72766578 7c 636166e9 7c 0d")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupWindowTest, ThePassPhraseShowsOnlyWhileAskedForAndIsSentAsTyped) {
  StorePort(pty_.portName());
  Start();
  Type("ssid", "Home");
  auto* pass = Find<QLineEdit>("pass");
  QTest::keyClicks(pass, "abc");
  auto* show = Find<QCheckBox>("ShowPass");
  // In Password mode displayText differs from text, so the typed letters are not what is shown.
  EXPECT_NE(pass->displayText(), "abc");
  QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(6, show->height() / 2));
  EXPECT_EQ(pass->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(pass->displayText(), "abc");
  Click("VrShadowButton1");
  QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(6, show->height() / 2));
  EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
  EXPECT_NE(pass->displayText(), "abc");
  Click("VrShadowButton1");
  // Shown or hidden, the same line goes out.
  EXPECT_EQ(pty_.ReadAll(), QByteArrayLiteral("#Home|Orvex|abc|\r#Home|Orvex|abc|\r"));
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(SetupWindowTest, TwoPressesWriteTwiceOpeningAndClosingEachTime) {
  StorePort(pty_.portName());
  TForm2& window = Start();
  Type("ssid", "Home");
  Type("pass", "abc");
  const QByteArray line = QByteArrayLiteral("#Home|Orvex|abc|\r");
  Click("VrShadowButton1");
  // The port is opened for each press and closed again right after it.
  EXPECT_FALSE(window.comPort1().isOpen());
  Click("VrShadowButton1");
  EXPECT_FALSE(window.comPort1().isOpen());
  EXPECT_EQ(pty_.ReadAll(), line + line);
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Covers a character outside what the line can carry, the '|' that separates the line's fields,
// and CR and LF, which would break the line.
TEST_F(SetupWindowTest, TextsThatTheLineCannotCarryAreRefusedAndNothingIsSent) {
  StorePort(pty_.portName());
  TForm2& window = Start();
  const struct {
    QString ssid, pass, start;
  } cases[] = {
      {u"Home\u263a"_qs, "abc", "The SSID cannot be sent to the device: the character \"\u263a\""},
      {"Home", "a|b", "The PASS PHRASE cannot be sent to the device: the character \"|\""},
      {"Home\r", "abc", "The SSID cannot be sent to the device: U+000D"},
      {"Home", "abc\n", "The PASS PHRASE cannot be sent to the device: U+000A"},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that exactly one error box per press can be checked.
    prompts_.clear();
    Type("ssid", c.ssid);
    Type("pass", c.pass);
    Click("VrShadowButton1");
    ASSERT_EQ(prompts_.boxes.size(), 1u);
    EXPECT_EQ(prompts_.boxes[0].kind, Kind::Error);
    EXPECT_TRUE(prompts_.boxes[0].text.startsWith(c.start)) << prompts_.boxes[0].text.toStdString();
    EXPECT_TRUE(prompts_.boxes[0].text.endsWith(".")) << prompts_.boxes[0].text.toStdString();
    // The texts stay for the user to mend.
    EXPECT_EQ(Find<QLineEdit>("ssid")->text(), c.ssid);
    EXPECT_EQ(Find<QLineEdit>("pass")->text(), c.pass);
  }
  // Across all the refused cases, not one byte reached the device.
  EXPECT_EQ(pty_.ReadAll(), QByteArray());
  EXPECT_FALSE(window.comPort1().isOpen());
}

TEST_F(SetupWindowTest, MissingDeviceShowsTheOpenErrorAndChangesNothing) {
  // A path with no device behind it, so opening fails with ENOENT.
  StorePort(QStringLiteral("/dev/orvex-unplugged"));
  TForm2& window = Start();
  const ComPortSettings before = window.comPort1().settings();
  Type("ssid", "Home");
  Click("VrShadowButton1");
  EXPECT_EQ(
      prompts_.texts(Kind::Error),
      std::vector<QString>{QStringLiteral("Unable to open com port (Error: %1)").arg(ENOENT)});
  EXPECT_FALSE(window.comPort1().isOpen());
  // The failed open must leave every port setting as it was loaded.
  EXPECT_EQ(window.comPort1().settings(), before);
  EXPECT_EQ(Find<QLineEdit>("ssid")->text(), "Home");
}

TEST_F(SetupWindowTest, FirstStartCreatesTheKeyAndHasNoPortUntilOneIsChosen) {
  TForm2& window = Start();
  // A default ComPortSettings whose port is empty: a first start keeps every default except the
  // port.
  ComPortSettings expected;
  expected.port.clear();
  EXPECT_EQ(window.comPort1().settings(), expected);
  EXPECT_TRUE(prompts_.boxes.empty());

  Type("ssid", "Home");
  Click("VrShadowButton1");
  // With no port chosen, the open error gets a second line that points to the "Set virtual port"
  // button.
  EXPECT_EQ(prompts_.texts(Kind::Error),
            std::vector<QString>{
                QStringLiteral("Unable to open com port (Error: %1)\n"
                               "No port is chosen yet: choose one with \"Set virtual port\".")
                    .arg(ENOENT)});
  EXPECT_FALSE(window.comPort1().isOpen());

  // Choosing the port where the box says makes the next press write.
  dialogs_.answer = [this](ComPortSettings& settings) {
    settings.port = pty_.portName();
    return true;
  };
  Click("VirtualPort");
  Click("VrShadowButton1");
  EXPECT_EQ(pty_.ReadAll(), QByteArrayLiteral("#Home|Orvex||\r"));
  // The only box is still the earlier open error; the write added none.
  EXPECT_EQ(prompts_.boxes.size(), 1u);
}

TEST_F(SetupWindowTest, PortChosenInTheDialogWritesAtOnceAndSurvivesARestart) {
  dialogs_.answer = [this](ComPortSettings& settings) {
    settings.port = pty_.portName();
    settings.baudRate = BaudRate::Br115200;
    return true;
  };
  TForm2& window = Start();
  Click("VirtualPort");
  EXPECT_EQ(dialogs_.shown, 1);
  EXPECT_EQ(dialogs_.owner, &window);

  // The choice takes effect for the next write, before anything is stored.
  EXPECT_FALSE(backend_->writes.contains("Port"));
  Type("ssid", "Home");
  Click("VrShadowButton1");
  EXPECT_EQ(pty_.ReadAll(), QByteArrayLiteral("#Home|Orvex||\r"));

  // Closing stores the settings, which is what lets the restart below load the chosen port.
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(prompts_.boxes.empty());

  // A new store on the same file stands for the next run of the program.
  TForm2& restarted = Start();
  EXPECT_EQ(restarted.comPort1().settings().port, pty_.portName());
  EXPECT_EQ(restarted.comPort1().settings().baudRate, BaudRate::Br115200);
  // The typed network name is not stored, so it is empty after a restart.
  EXPECT_EQ(Find<QLineEdit>("ssid")->text(), "");
}

TEST_F(SetupWindowTest, RealDialogOkAppliesAndCancelKeepsTheSettings) {
  StorePort(pty_.portName());
  ModalPortDialogs dialogs;
  TForm2& window = Start(&dialogs);

  // Picks values in the real dialog's controls by name and presses OK, so the chosen values must
  // be applied.
  test::AnswerNextPortDialog([this](PortSetupDialog& dialog) {
    test::Choose(dialog, "Port", pty_.portName());
    test::Choose(dialog, "BaudRate", "115200");
    test::Choose(dialog, "Parity", "Odd");
    test::Press(dialog, "OK");
  });
  Click("VirtualPort");
  ComPortSettings chosen;
  chosen.port = pty_.portName();
  chosen.baudRate = BaudRate::Br115200;
  chosen.parity = Parity::Odd;
  EXPECT_EQ(window.comPort1().settings(), chosen);

  // Changes made before Cancel must not reach the port settings.
  test::AnswerNextPortDialog([](PortSetupDialog& dialog) {
    test::Choose(dialog, "BaudRate", "300");
    test::Choose(dialog, "StopBits", "2");
    test::Press(dialog, "Cancel");
  });
  Click("VirtualPort");
  EXPECT_EQ(window.comPort1().settings(), chosen);
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(SetupWindowTest, ClosingHidesKeepsTheTextsAndStoresEveryTime) {
  TForm2& window = Start();
  Type("ssid", "Home");
  Type("pass", "abc");
  window.close();
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_EQ(Find<QLineEdit>("ssid")->text(), "Home");
  EXPECT_EQ(Find<QLineEdit>("pass")->text(), "abc");

  // Cleared so that only the writes of this second close are counted.
  backend_->writes.clear();
  window.close();
  EXPECT_EQ(backend_->writes,
            QStringList({"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"}));
  // Neither text is stored.
  QFile stored(dir_.filePath(QStringLiteral("orvex-controller.ini")));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray contents = stored.readAll();
  EXPECT_TRUE(contents.contains("FlowControl")) << contents.toStdString();
  EXPECT_FALSE(contents.contains("Home")) << contents.toStdString();
  EXPECT_FALSE(contents.contains("abc")) << contents.toStdString();
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(SetupWindowTest, StoredTextsLoadAtCreation) {
  {
    auto store = NewStore();
    SettingsBackend& backend = store->backend();
    ASSERT_EQ(backend.writeString(ComPortKey, "Port", pty_.portName()), Status::Ok);
    ASSERT_EQ(backend.writeString(ComPortKey, "BaudRate", "CUSTOM"), Status::Ok);
    ASSERT_EQ(backend.writeInteger(ComPortKey, "CustomBaudRate", 31250), Status::Ok);
    // Mixed case and lower case still load as the matching values, and CUSTOM takes its rate from
    // CustomBaudRate.
    ASSERT_EQ(backend.writeString(ComPortKey, "Parity", "sPaCe"), Status::Ok);
    ASSERT_EQ(backend.writeString(ComPortKey, "FlowControl", "software"), Status::Ok);
  }
  TForm2& window = Start();
  const ComPortSettings& loaded = window.comPort1().settings();
  EXPECT_EQ(loaded.port, pty_.portName());
  EXPECT_EQ(BaudRateValue(loaded), 31250);
  EXPECT_EQ(loaded.parity, Parity::Space);
  EXPECT_EQ(FlowControlOf(loaded.flow), FlowControl::Software);
  EXPECT_TRUE(prompts_.boxes.empty());

  Type("ssid", "Home");
  Click("VrShadowButton1");
  EXPECT_EQ(pty_.ReadAll(), QByteArrayLiteral("#Home|Orvex||\r"));
  EXPECT_TRUE(prompts_.boxes.empty());
}

// A pseudo-terminal carries no parity bit, and its driver refuses even parity.
TEST_F(SetupWindowTest, SettingThePortRefusesIsShownAndNothingIsSent) {
  StorePort(pty_.portName());
  {
    auto store = NewStore();
    ASSERT_EQ(store->backend().writeString(ComPortKey, "Parity", "EVEN"), Status::Ok);
  }
  TForm2& window = Start();
  // Even parity loads without complaint; the refusal only comes when the port is set up for
  // writing.
  EXPECT_EQ(window.comPort1().settings().parity, Parity::Even);
  Type("ssid", "Home");
  Click("VrShadowButton1");
  EXPECT_EQ(
      prompts_.texts(Kind::Error),
      std::vector<QString>{QStringLiteral("SetCommState function failed (Error: %1)").arg(EINVAL)});
  EXPECT_FALSE(window.comPort1().isOpen());
  // The failed port setup leaves the port closed and sends nothing.
  EXPECT_EQ(pty_.ReadAll(), QByteArray());
}

TEST_F(SetupWindowTest, FailedLoadIsShownAndTheWindowIsCreatedAnyway) {
  StorePort(pty_.portName());
  // Builds the window by hand so the failure can be set on this store's backend before FormCreate
  // reads it.
  auto store = NewStore();
  // Reading Parity fails with WrongType; values read before it keep what they loaded.
  backend_->failName = QStringLiteral("Parity");
  backend_->failWith = Status::WrongType;
  TForm2 window(*store, prompts_, dialogs_);
  RunGuarded(prompts_, [&window] { window.FormCreate(); });

  EXPECT_EQ(prompts_.texts(Kind::Error), std::vector<QString>{"Failed to load settings."});
  // What was loaded before the failure stays.
  EXPECT_EQ(window.comPort1().settings().port, pty_.portName());
  EXPECT_EQ(window.findChild<QLineEdit*>("ssid")->text(), "");
}

TEST_F(SetupWindowTest, FailedStoreIsShownAndTheWindowStaysOpen) {
  TForm2& window = Start();
  // Storing Port fails, so closing shows the error and keeps the window visible.
  backend_->failName = QStringLiteral("Port");
  backend_->failWith = Status::KeyUnavailable;
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(prompts_.texts(Kind::Error), std::vector<QString>{"Failed to store settings."});

  // With the failure cleared the next close stores and hides the window.
  backend_->failWith.reset();
  window.close();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace orvex
