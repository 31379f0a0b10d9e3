/*
 * Builds the input/output tab as a grid: three input panels across the top, three output panels
 * beneath them, and a settings group spanning the bottom row. An input check box stores its state
 * and recolours its shape through DinClick, and the Restore methods read the store back through
 * the same setters, so they can only run after the constructor has built the widgets. Renaming
 * takes two steps: choosing in a combo records the number in selectedInput_ or selectedOutput_,
 * then the Rename button applies the combo's current text to the label, the combo item and the
 * store. The offset fields stay hidden until Image1DblClick shows the password field and
 * PassDblClick matches the service code; Button3Click hides them again and stores their texts.
 */
#include "ui/main/io_panel.h"

#include "core/guard.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/widgets/theme_colours.h"
#include "ui/widgets/window_helpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace orvex {
namespace {

// Upper bound only: a silver panel may shrink below this width but never grows past it.
constexpr int kPanelWidth = 374;
// The coloured shapes, the mode groups and the pickers in a silver panel.
constexpr int kContentWidth = 320;
const QColor kSilver(0xC0, 0xC0, 0xC0);
// The designed value of the date and time pickers; nothing reads them.
const QDateTime kPickerValue(QDate(2021, 7, 14), QTime(8, 21, 30));

// Each panel gets its own palette copy, so the silver and the black text reach only this frame and
// the children that inherit its palette; a shape later replaces Window for itself.
QFrame* MakeSilverPanel(QWidget* parent, const QString& name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  // Without auto-fill the frame would not paint the palette's Window colour and the parent's
  // background would show through.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, kSilver);
  // Dark text on silver, whatever the desktop's palette.
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  // As wide as designed, narrower when the window is.
  panel->setMaximumWidth(kPanelWidth);
  return panel;
}

// Puts `content` into `column` at most kContentWidth wide, centred: in a
// panel of the designed width exactly where it was designed.
void AddCentred(QVBoxLayout* column, QWidget* content) {
  // Worked example: an input panel with margins 2 and 2 in a 374-wide panel leaves 370; the
  // content caps at 320, and the two stretches split the remaining 50 as 25 each, centring it.
  content->setMaximumWidth(kContentWidth);
  // Horizontal Expanding lets the content take all offered width up to its maximum; the vertical
  // policy is left as the widget had it.
  content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addStretch(1);
  // The weight 1000 against 1 on each side gives nearly all spare width to the content until it
  // reaches kContentWidth; only then do the stretches take the rest.
  row->addWidget(content, 1000);
  row->addStretch(1);
  column->addLayout(row);
}

// A coloured rectangle that carries a check box and a white bold name label.
struct ShapeRow {
  QFrame* shape;
  QCheckBox* box;
  QLabel* label;
};

// The shape has a fixed height of 52; the check box and the label are its children, laid out with
// margins 14 on the left and 8 on the right, and the label takes the rest of the width. The caller
// sets the colour through PaintShape.
ShapeRow MakeShapeRow(QWidget* parent, const QString& shapeName, const QString& boxName,
                      const QString& labelName, const QString& caption) {
  auto* shape = new QFrame(parent);
  shape->setObjectName(shapeName);
  shape->setFixedHeight(52);
  // Auto-fill makes the shape paint its palette's Window colour, which PaintShape switches between
  // kOffColor and kOnColor.
  shape->setAutoFillBackground(true);
  SetHint(shape, QStringLiteral("Green if enabled red if disabled"));

  auto* box = new QCheckBox(shape);
  box->setObjectName(boxName);
  auto* label = new QLabel(caption, shape);
  label->setObjectName(labelName);
  QFont bold = label->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  label->setFont(bold);
  // The transparent background lets the shape's colour show behind the white text.
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
  // Plain text, so a name typed in the rename box is shown exactly as typed rather than read as
  // rich text.
  label->setTextFormat(Qt::PlainText);

  auto* row = new QHBoxLayout(shape);
  row->setContentsMargins(14, 0, 8, 0);
  row->addWidget(box);
  row->addWidget(label, 1);
  return {shape, box, label};
}

// A date or time picker with its own enabling check box, unchecked.
QWidget* MakePicker(QWidget* parent, QDateTimeEdit* edit, const QString& name) {
  auto* holder = new QWidget(parent);
  auto* check = new QCheckBox(holder);
  check->setObjectName(name + QStringLiteral("Check"));
  check->setAccessibleName(QStringLiteral("Use ") + name);
  edit->setParent(holder);
  edit->setObjectName(name);
  edit->setDateTime(kPickerValue);
  edit->setEnabled(false);
  edit->setAccessibleName(name);
  QObject::connect(check, &QCheckBox::toggled, edit, &QWidget::setEnabled);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(check);
  row->addWidget(edit, 1);
  return holder;
}

}  // namespace

// Inputs fill row 0 and outputs row 1, each in column n - 1; the settings group takes row 2 across
// all three columns.
IoPanel::IoPanel(SettingsStore& store, Prompts& prompts, ChannelSettings& channels, QWidget* parent)
    : QWidget(parent), store_(store), prompts_(prompts), channels_(channels) {
  setObjectName(QStringLiteral("Dinout"));

  auto* grid = new QGridLayout(this);
  // Narrow enough for three panels side by side in the smallest main window.
  grid->setContentsMargins(10, 12, 10, 12);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  // n runs 1..3 to match the one-based numbering the Build methods and handlers use; every array
  // is indexed by n - 1.
  for (int n = 1; n <= 3; ++n) {
    grid->addWidget(BuildInputPanel(n), 0, n - 1);
    grid->addWidget(BuildOutputPanel(n), 1, n - 1);
  }
  grid->addWidget(BuildSettingsPanel(), 2, 0, 1, 3);
  // The empty row 3 takes all spare height, so the panels stay packed at the top.
  grid->setRowStretch(3, 1);
}

QWidget* IoPanel::BuildInputPanel(int n) {
  const QString number = QString::number(n);
  // Inputs are named Panel2..Panel4 (n + 1), outputs Panel5..Panel7 (n + 4); for example n = 1
  // gives "Panel2" here.
  QFrame* panel = MakeSilverPanel(this, QStringLiteral("Panel") + QString::number(n + 1));
  // For n = 2 this makes shape "Din21", box "Din2" and label "Dig2In" with the caption "Digital
  // input 2".
  const ShapeRow row = MakeShapeRow(
      panel, QStringLiteral("Din") + number + QLatin1Char('1'), QStringLiteral("Din") + number,
      QStringLiteral("Dig%1In").arg(n), QStringLiteral("Digital input ") + number);
  SetHint(row.label, QStringLiteral("Enable or disable digital input ") + number);
  SetHint(row.box, QStringLiteral("Digital input %1 if checked output is active").arg(n));
  // The box starts with the label's caption as its accessible name; SetInputName replaces it when
  // a name is loaded.
  row.box->setAccessibleName(row.label->text());
  // Every input starts red; only DinClick paints it green, when its box is checked.
  PaintShape(row.shape, kOffColor);

  // The pointers are kept for DinClick, SetInput and the rename handlers, all indexed by n - 1.
  inputShapes_[n - 1] = row.shape;
  inputBoxes_[n - 1] = row.box;
  inputLabels_[n - 1] = row.label;
  // clicked fires only for the user's clicks, not for setChecked, so code that changes the box
  // goes through SetInput, which calls DinClick itself.
  ConnectGuarded(row.box, &QCheckBox::clicked, this, prompts_, [this, n] { DinClick(n); });

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 16, 2, 16);
  AddCentred(layout, row.shape);
  return panel;
}

QWidget* IoPanel::BuildOutputPanel(int n) {
  const QString number = QString::number(n);
  QFrame* panel = MakeSilverPanel(this, QStringLiteral("Panel") + QString::number(n + 4));
  const ShapeRow row = MakeShapeRow(
      panel, QStringLiteral("Dout") + number + QLatin1Char('1'), QStringLiteral("Dout") + number,
      QStringLiteral("Dig%1Out").arg(n), QStringLiteral("Digital output ") + number);
  SetHint(row.label, QStringLiteral("Enable or disable digital output ") + number);
  row.box->setAccessibleName(row.label->text());
  PaintShape(row.shape, kOffColor);
  // Only the output's label is kept, for RenOutputsClick and SetOutputName; its box and shape are
  // held by no member and keep the red they start with.
  outputLabels_[n - 1] = row.label;

  // The third group's name breaks the pattern of the other two.
  auto* mode = new QGroupBox(panel);
  // n = 1 gives "DigOut1Mode", n = 2 "DigOut2Mode", but n = 3 gives "Dig3OutMode".
  mode->setObjectName(n == 3 ? QStringLiteral("Dig3OutMode")
                             : QStringLiteral("DigOut%1Mode").arg(n));
  SetHint(mode, QStringLiteral("Digital output %1 mode selection").arg(n));
  mode->setAccessibleName(mode->toolTip());
  // A button group is exclusive by default, so one of the three choices is checked at a time; they
  // get ids 0..2 and "Normal output" starts checked.
  auto* modes = new QButtonGroup(mode);
  auto* modeRow = new QHBoxLayout(mode);
  modeRow->setContentsMargins(4, 4, 4, 4);
  modeRow->setSpacing(4);
  const QString choices[] = {QStringLiteral("Normal output"),
                             QStringLiteral("Controlled via measure"),
                             QStringLiteral("Controlled via date/time")};
  for (int i = 0; i < 3; ++i) {
    // Three columns fit the panel only with the captions on two lines.
    QString shown = choices[i];
    // Only the first space becomes a line break: "Normal output" shows as "Normal" over "output",
    // and "Controlled via measure" as "Controlled" over "via measure". The accessible name keeps
    // the one-line caption.
    shown.replace(shown.indexOf(QLatin1Char(' ')), 1, QLatin1Char('\n'));
    auto* choice = new QRadioButton(shown, mode);
    choice->setAccessibleName(choices[i]);
    choice->setChecked(i == 0);
    modes->addButton(choice, i);
    modeRow->addWidget(choice);
  }

  // Date picker on the left, time picker on the right.
  static const char* const kDatePickers[] = {"DateTimePicker6", "DateTimePicker7",
                                             "DateTimePicker8"};
  // Both tables are indexed by n - 1: n = 1 names the date picker "DateTimePicker6" and the time
  // picker "DateTimePicker5".
  static const char* const kTimePickers[] = {"DateTimePicker5", "DateTimePicker9",
                                             "DateTimePicker10"};
  // The pickers are created without a parent; MakePicker moves each into its holder.
  auto* date = new QDateEdit;
  date->setCalendarPopup(true);
  auto* time = new QTimeEdit;
  time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  auto* pickers = new QWidget(panel);
  auto* pickerRow = new QHBoxLayout(pickers);
  pickerRow->setContentsMargins(0, 0, 0, 0);
  pickerRow->addWidget(MakePicker(pickers, date, QLatin1String(kDatePickers[n - 1])));
  pickerRow->addWidget(MakePicker(pickers, time, QLatin1String(kTimePickers[n - 1])));

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 12, 2, 12);
  AddCentred(layout, row.shape);
  AddCentred(layout, mode);
  AddCentred(layout, pickers);
  return panel;
}

// Builds one row of controls under captions in row 0: the two rename combos with their buttons,
// the password field, the two offset fields, OK and Button4. The service widgets start hidden and
// keep their space.
QWidget* IoPanel::BuildSettingsPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Settings"), this);
  panel->setObjectName(QStringLiteral("AdvPanel1"));

  // Each label made here is recorded in blueLabels_ so that FollowPalette can recolour it when the
  // palette changes.
  auto blueLabel = [this, panel](const QString& name, const QString& text) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    blueLabels_.push_back(label);
    return label;
  };
  // An editable combo with NoInsert: typed text stays as the current text without becoming a new
  // item, so the Rename button can apply it to the chosen entry.
  auto renameBox = [panel](const QString& name, const QString& prefix, int visibleRows) {
    auto* box = new QComboBox(panel);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(visibleRows);
    for (int n = 1; n <= 3; ++n) box->addItem(prefix + QString::number(n));
    // No entry is selected at start, so selectedInput_ and selectedOutput_ stay 0 and the Rename
    // buttons do nothing until the user picks one.
    box->setCurrentIndex(-1);
    box->setMinimumWidth(150);
    return box;
  };
  auto button = [panel](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, panel);
    b->setObjectName(name);
    return b;
  };

  QLabel* label3 = blueLabel(QStringLiteral("Label3"), QStringLiteral("Rename inputs"));
  renameInputs_ = renameBox(QStringLiteral("RenameInputs"), QStringLiteral("Digital input "), 3);
  renameInputs_->setAccessibleName(label3->text());
  QPushButton* renInputs = button(QStringLiteral("RenInputs"), QStringLiteral("Rename"));
  renInputs->setAccessibleName(QStringLiteral("Rename input"));
  QLabel* label4 = blueLabel(QStringLiteral("Label4"), QStringLiteral("Rename outputs"));
  renameOutputs_ = renameBox(QStringLiteral("RenameOutputs"), QStringLiteral("Digital output "), 5);
  renameOutputs_->setAccessibleName(label4->text());
  QPushButton* renOutputs = button(QStringLiteral("RenOutputs"), QStringLiteral("Rename"));
  renOutputs->setAccessibleName(QStringLiteral("Rename output"));

  // Returns the line edit, which starts as "0", and passes its caption back through `label`, which
  // becomes the field's buddy.
  auto serviceField = [panel](const QString& name, const QString& caption, QLabel*& label) {
    label = new QLabel(caption, panel);
    auto* edit = new QLineEdit(QStringLiteral("0"), panel);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setFixedWidth(70);
    label->setBuddy(edit);
    return edit;
  };
  pass_ = serviceField(QStringLiteral("Pass"), QStringLiteral("Password"), passCaption_);
  constexpr ChannelId kTemp1 = ChannelId::Temp1, kTemp2 = ChannelId::Temp2;
  // The field's object name is the channel's offsetField key.
  offsets_[kTemp1] = serviceField(Channel(kTemp1).offsetField.toString(), QStringLiteral("TMP1"),
                                  offsetCaptions_[kTemp1]);
  offsets_[kTemp2] = serviceField(Channel(kTemp2).offsetField.toString(), QStringLiteral("TMP2"),
                                  offsetCaptions_[kTemp2]);
  for (ChannelId channel : {kTemp1, kTemp2}) {
    QLineEdit* field = offsets_[channel];
    // A limit of 0 means no limit: the channel then gets neither the maximum length nor the
    // textEdited hook.
    if (const int limit = Channel(channel).offsetTypingLimit) {
      field->setMaxLength(limit);
      // The user cannot make the text longer than the limit, or than it already is.
      connect(field, &QLineEdit::textEdited, this, [field, limit](const QString& text) {
        // textEdited fires for user edits only. With limit 4 and a restored "12345", the field
        // first allows 5; after the user deletes down to "1234" it allows max(4, 4) = 4, so it
        // cannot regrow.
        field->setMaxLength(std::max<int>(limit, text.size()));
      });
    }
    // Typed or set from code: the channel settings follow the field.
    channels_.setOffsetText(channel, field->text());
    connect(field, &QLineEdit::textChanged, this,
            [this, channel](const QString& text) { channels_.setOffsetText(channel, text); });
  }
  button3_ = button(QStringLiteral("Button3"), QStringLiteral("OK"));
  QPushButton* button4 = button(QStringLiteral("Button4"), QStringLiteral("Button4"));
  // The filter turns a double-click on the password field into PassDblClick.
  pass_->installEventFilter(this);

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(16, 20, 16, 12);
  grid->setHorizontalSpacing(12);
  grid->addWidget(label3, 0, 0);
  grid->addWidget(renameInputs_, 1, 0);
  grid->addWidget(renInputs, 1, 1);
  grid->addWidget(label4, 0, 2);
  grid->addWidget(renameOutputs_, 1, 2);
  grid->addWidget(renOutputs, 1, 3);
  grid->addWidget(passCaption_, 0, 4);
  grid->addWidget(pass_, 1, 4);
  grid->addWidget(offsetCaptions_[kTemp1], 0, 5);
  grid->addWidget(offsets_[kTemp1], 1, 5);
  grid->addWidget(offsetCaptions_[kTemp2], 0, 6);
  grid->addWidget(offsets_[kTemp2], 1, 6);
  grid->addWidget(button3_, 1, 7);
  grid->addWidget(button4, 1, 9);
  // Empty column 8 takes the spare width, pushing Button4 to the right edge.
  grid->setColumnStretch(8, 1);
  // Hidden service fields keep their place so the panel does not jump.
  for (QWidget* hidden :
       {static_cast<QWidget*>(pass_), static_cast<QWidget*>(passCaption_),
        static_cast<QWidget*>(offsets_[kTemp1]), static_cast<QWidget*>(offsetCaptions_[kTemp1]),
        static_cast<QWidget*>(offsets_[kTemp2]), static_cast<QWidget*>(offsetCaptions_[kTemp2]),
        static_cast<QWidget*>(button3_)}) {
    QSizePolicy policy = hidden->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    hidden->setSizePolicy(policy);
  }
  // The password field and caption are hidden here; SetServiceFieldsVisible hides the offsets and
  // OK.
  pass_->hide();
  passCaption_->hide();
  SetServiceFieldsVisible(false);
  // Runs after every blue label exists, so each gets its colour now; changeEvent repeats it on
  // later palette changes.
  FollowPalette();

  // Connected only after the combos are reset to no selection, so building the panel runs no
  // handler.
  ConnectGuarded(renameInputs_, &QComboBox::currentIndexChanged, this, prompts_,
                 &IoPanel::RenameInputsChange);
  ConnectGuarded(renameOutputs_, &QComboBox::currentIndexChanged, this, prompts_,
                 &IoPanel::RenameOutputsChange);
  ConnectGuarded(renInputs, &QPushButton::clicked, this, prompts_, &IoPanel::RenInputsClick);
  ConnectGuarded(renOutputs, &QPushButton::clicked, this, prompts_, &IoPanel::RenOutputsClick);
  ConnectGuarded(button3_, &QPushButton::clicked, this, prompts_, &IoPanel::Button3Click);
  ConnectGuarded(button4, &QPushButton::clicked, this, prompts_, &IoPanel::Button4Click);
  return panel;
}

// One style sheet serves all blue labels; the colour is ReadableOnWindow's choice for this
// widget's palette.
void IoPanel::FollowPalette() {
  // Blue captions, lightened where the palette is dark.
  const QString sheet = QStringLiteral("QLabel { color: %1; }")
                            .arg(ReadableOnWindow(QColor(0x00, 0x00, 0xFF), *this).name());
  for (QLabel* label : blueLabels_) label->setStyleSheet(sheet);
}

void IoPanel::changeEvent(QEvent* event) {
  // The base class handles the event first, then a palette change recolours the labels.
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) FollowPalette();
}

// Works on a copy of the shape's palette, so only this shape's Window colour changes.
void IoPanel::PaintShape(QFrame* shape, const QColor& color) {
  QPalette palette = shape->palette();
  palette.setColor(QPalette::Window, color);
  shape->setPalette(palette);
}

// Only channels with an offset have fields; the password field is left as it is, and OK follows
// `visible`.
void IoPanel::SetServiceFieldsVisible(bool visible) {
  for (ChannelId channel : kAllChannels) {
    if (!HasOffset(channel)) continue;
    offsets_[channel]->setVisible(visible);
    offsetCaptions_[channel]->setVisible(visible);
  }
  button3_->setVisible(visible);
}

// Reads the box after the click has toggled it, stores the state as FlagText under the input's
// enable key, then repaints. n must be 1..3.
void IoPanel::DinClick(int n) {
  const bool checked = inputBoxes_[n - 1]->isChecked();
  store_.WriteSetting(RootKey, DigitalInputEnableNames[n - 1], FlagText(checked));
  PaintShape(inputShapes_[n - 1], checked ? kOnColor : kOffColor);
}

// Returns early when the box already matches, so nothing is written; otherwise setChecked, which
// emits no clicked, is followed by DinClick to store and paint.
void IoPanel::SetInput(int n, bool checked) {
  QCheckBox* box = inputBoxes_[n - 1];
  if (box->isChecked() == checked) return;
  box->setChecked(checked);
  DinClick(n);
}

// Index -1 (no selection) or out of range keeps the previous choice; index 1 selects input 2.
void IoPanel::RenameInputsChange() {
  const int index = renameInputs_->currentIndex();
  if (index >= 0 && index < 3) selectedInput_ = index + 1;
}

void IoPanel::RenameOutputsChange() {
  const int index = renameOutputs_->currentIndex();
  if (index >= 0 && index < 3) selectedOutput_ = index + 1;
}

void IoPanel::RenInputsClick() {
  // Zero means no input has been chosen yet.
  if (selectedInput_ < 1) return;
  // Takes the combo's current text, which may be typed rather than one of the items.
  const QString name = renameInputs_->currentText();
  inputLabels_[selectedInput_ - 1]->setText(name);
  renameInputs_->setItemText(selectedInput_ - 1, name);
  // Stored under the chosen input's name key; inputRenamed passes the one-based number and the
  // name.
  store_.WriteSetting(RootKey, InputNameNames[selectedInput_ - 1], name);
  Q_EMIT inputRenamed(selectedInput_, name);
}

void IoPanel::RenOutputsClick() {
  if (selectedOutput_ < 1) return;
  const QString name = renameOutputs_->currentText();
  outputLabels_[selectedOutput_ - 1]->setText(name);
  renameOutputs_->setItemText(selectedOutput_ - 1, name);
  store_.WriteSetting(RootKey, OutputNameNames[selectedOutput_ - 1], name);
}

// Sets the name in the combo item, the label and the box's accessible name, without writing the
// store; n must be 1..3.
void IoPanel::SetInputName(int n, const QString& name) {
  renameInputs_->setItemText(n - 1, name);
  inputLabels_[n - 1]->setText(name);
  inputBoxes_[n - 1]->setAccessibleName(name);
  Q_EMIT inputRenamed(n, name);
}

void IoPanel::SetOutputName(int n, const QString& name) {
  renameOutputs_->setItemText(n - 1, name);
  outputLabels_[n - 1]->setText(name);
}

// A box already matching its stored flag is left alone and not written back.
void IoPanel::RestoreInputStates() {
  for (int n = 1; n <= 3; ++n) {
    SetInput(n, FlagFromText(store_.ReadSetting(RootKey, DigitalInputEnableNames[n - 1])));
  }
}

// Only channels with an offset are restored; setText fires textChanged, which passes the text on
// to the channel settings.
void IoPanel::RestoreOffsets() {
  for (const ChannelInfo& channel : kChannels) {
    if (!HasOffset(channel.id)) continue;
    const QString text = store_.ReadSetting(RootKey, channel.offsetValue.toString());
    // A typing limit is for typing: a longer stored text shows whole, and is
    // stored back whole by OK. A line edit's maximum length would cut it.
    if (const int limit = channel.offsetTypingLimit) {
      offsets_[channel.id]->setMaxLength(std::max<int>(limit, text.size()));
    }
    offsets_[channel.id]->setText(text);
  }
}

// Names pass through SetInputName and SetOutputName, reaching the labels, the combo items and
// inputRenamed without being written back.
void IoPanel::RestoreNames() {
  for (int n = 1; n <= 3; ++n) SetInputName(n, store_.ReadSetting(RootKey, InputNameNames[n - 1]));
  for (int n = 1; n <= 3; ++n) {
    SetOutputName(n, store_.ReadSetting(RootKey, OutputNameNames[n - 1]));
  }
}

// Called from the main window's filter on the logo; only the password field and caption appear
// here.
void IoPanel::Image1DblClick() {
  pass_->show();
  passCaption_->show();
}

void IoPanel::PassDblClick() {
  // Only an exact match shows the offsets and OK; the password field stays visible either way.
  if (pass_->text() == ServiceCode) SetServiceFieldsVisible(true);
}

// OK hides every service widget and then stores each offset field's whole text under its channel's
// offsetValue key.
void IoPanel::Button3Click() {
  SetServiceFieldsVisible(false);
  pass_->hide();
  passCaption_->hide();
  for (ChannelId channel : kAllChannels) {
    if (!HasOffset(channel)) continue;
    store_.WriteSetting(RootKey, Channel(channel).offsetValue.toString(),
                        offsets_[channel]->text());
  }
}

void IoPanel::Button4Click() {
  // An empty window of its own each time, owned by the main window.
  auto* window = new QWidget(this->window(), Qt::Window);
  // Each click makes a new window; WA_DeleteOnClose frees it when closed, and the top-level parent
  // frees any still open with it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("PasswordWindow"));
  window->setWindowTitle(QStringLiteral("Password"));
  window->resize(320, 240);
  window->show();
  CentreOnScreen(window);
}

// Double-clicks on the password field are consumed, so the line edit does not handle them itself;
// all other events go to the base class.
bool IoPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pass_ && event->type() == QEvent::MouseButtonDblClick) {
    RunGuarded(prompts_, [this] { PassDblClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvex
