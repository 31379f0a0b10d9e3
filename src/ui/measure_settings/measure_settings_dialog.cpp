/*
 * Builds the measurement settings window at fixed positions, restores its choices from the
 * settings store and turns user actions into signals for the main window. The constructor creates
 * the controls, chains the tab order and connects each control to its handler through
 * ConnectGuarded with the prompts. The owner then runs FormCreate once. A range selection reaches
 * RangeClick through RadioGroup::itemClicked and leaves as rangeChosen. A rename is written to
 * InstrumentNamesKey at once and announced, while Save writes the Rename index, each range index
 * and each AC/DC flag to SettingsKey and hides the window.
 */
#include "ui/measure_settings/measure_settings_dialog.h"

#include "core/channels.h"
#include "core/guard.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/measure_settings/radio_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <vector>

namespace orvex {
namespace {

// Where each instrument's range group stands, and its AC/DC box in the lower
// right corner of the group (voltage and current channels only).
constexpr QSize kRangeSize(169, 177);
// Top left corners in window pixels, indexed by ChannelId. Each group takes kRangeSize from there,
// so V1Range covers x 24 to 193 and y 221 to 398.
constexpr ChannelMap<QPoint> kRangeGroupAt = {{{
    {24, 221},   // V1Range
    {232, 221},  // V2Range
    {440, 221},  // V3Range
    {24, 420},   // A1Range
    {232, 420},  // A2Range
    {440, 420},  // A3Range
    {648, 420},  // A4Range
    {648, 24},   // Temp1Range
    {648, 221},  // Temp2Range
}}};
constexpr QSize kAcDcSize(41, 20);
// Each box sits inside its group: V1's box at (144, 360) ends at (185, 380), within that group's
// right edge 193 and bottom edge 398. The empty thermometer entries are never read, since no box
// is built for them.
constexpr ChannelMap<QPoint> kAcDcBoxAt = {{{
    {144, 360},  // AcDcV1
    {352, 360},  // AcDcV2
    {560, 360},  // AcDcV3
    {144, 552},  // AcDcA1
    {352, 552},  // AcDcA2
    {560, 552},  // AcDcA3
    {768, 552},  // AcDcA4
    {},          // thermometers have no AC/DC flag
    {},
}}};

// setFixedSize in the constructor uses this size, so the window cannot be resized away from the
// absolute positions above.
constexpr QSize kClientSize(837, 646);
const QColor kDefaultTextColor(0x00, 0x80, 0x00);
const QColor kRenameTextColor(0x80, 0x00, 0x80);

// An instrument named "Tank" gets the caption "Tank range".
QString RangeCaption(const QString& name) { return name + QStringLiteral(" range"); }
// Every place in this file that sets a box caption goes through this, so the caption always comes
// from AcDcText for the box's state.
QString AcDcCaption(bool ac) { return AcDcText(ac).toString(); }

// Sets the three roles that labels, edit text and button text draw with. Children without a
// palette of their own take it over, which is how the whole dialog gets kDefaultTextColor.
void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, color);
  }
  widget->setPalette(palette);
}

// A pixel size, unlike a point size, keeps the text in proportion to the fixed pixel layout
// whatever the screen's DPI setting.
QFont PixelFont(const QFont& base, int pixelSize) {
  QFont font = base;
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

// CustomizeWindowHint makes the listed hints the only title bar buttons, so the window has
// minimize and close but no maximize.
TMsrSetings::TMsrSetings(SettingsStore& store, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      store_(store),
      prompts_(prompts) {
  setObjectName(QStringLiteral("MsrSetings"));
  setWindowTitle(QStringLiteral("  Measure settings"));
  // Closing the dialog only hides it, and never counts towards ending the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(kClientSize);
  setFont(PixelFont(QFont(QStringLiteral("Tahoma")), 16));
  SetTextColor(this, kDefaultTextColor);

  // Controls come first, because the tab order and the connections both read the member pointers
  // that BuildControls fills in.
  BuildControls();
  SetTabOrder();
  ConnectHandlers();

  // Centres the window on its screen's available area. For example, the 837 by 646 rect has centre
  // (418, 322), so a screen centre of (960, 520) puts the top left at (542, 198). Without a
  // screen, the position is left to the window system.
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TMsrSetings::BuildControls() {
  QStringList renameEntries;
  for (const ChannelInfo& channel : kChannels) renameEntries << channel.renameEntry.toString();
  // Nine entries in three columns fill three rows, with entry i at row i % 3 and column i / 3.
  rename_ = new RadioGroup(QStringLiteral("Rename"), renameEntries, 3, this);
  rename_->setObjectName(QStringLiteral("Rename"));
  rename_->setGeometry(24, 8, 585, 193);
  rename_->setAlignment(Qt::AlignHCenter);
  SetTextColor(rename_, kRenameTextColor);
  // The name edit and its button sit over the lower right of the group.
  QMargins margins = rename_->itemLayout()->contentsMargins();
  // The extra 28 pixels are about the height of the 27-pixel name edit, so the last row of entries
  // ends above it.
  margins.setBottom(margins.bottom() + 28);
  rename_->itemLayout()->setContentsMargins(margins);

  for (const ChannelInfo& channel : kChannels) {
    QStringList items;
    for (const RangeItem& item : channel.ranges) items << item.caption.toString();
    // The caption starts from the rename entry text and FormCreate replaces it with the stored
    // name. The items follow channel.ranges in order, so an item index is also an index into
    // ranges, which RangeClick relies on.
    auto* group = new RadioGroup(RangeCaption(channel.renameEntry.toString()), items, 1, this);
    group->setObjectName(channel.rangeGroup.toString());
    group->setGeometry(QRect(kRangeGroupAt[channel.id], kRangeSize));
    // The items keep clear of the AC/DC box in the lower right corner.
    group->itemLayout()->setContentsMargins(6, 4, 4, HasAcDcFlag(channel.id) ? 46 : 8);
    rangeGroups_[channel.id] = group;
  }

  // Created after the groups so that each box lies over its group.
  for (const ChannelInfo& channel : kChannels) {
    if (!HasAcDcFlag(channel.id)) continue;
    // Each box starts with the caption for false; FormCreate later sets the stored state and its
    // caption.
    auto* box = new QCheckBox(AcDcCaption(false), this);
    box->setObjectName(channel.acDcBox.toString());
    box->setGeometry(QRect(kAcDcBoxAt[channel.id], kAcDcSize));
    acDcBoxes_[channel.id] = box;
  }

  ren_ = new QLineEdit(this);
  ren_->setObjectName(QStringLiteral("Ren"));
  ren_->setGeometry(368, 174, 154, 27);
  // The edit and the two buttons get their own colour, so they do not take the dialog's or the
  // Rename group's.
  SetTextColor(ren_, Qt::black);

  renameSet_ = new QPushButton(QStringLiteral("Rename"), this);
  renameSet_->setObjectName(QStringLiteral("RenameSet"));
  renameSet_->setGeometry(528, 175, 81, 26);
  SetTextColor(renameSet_, Qt::black);

  measureSettings_ = new QPushButton(QStringLiteral("Save  Settings and close"), this);
  measureSettings_->setObjectName(QStringLiteral("MeasureSettings"));
  measureSettings_->setGeometry(24, 603, 793, 36);
  measureSettings_->setFont(PixelFont(font(), 19));
  // Last in the tab order, so that saving works from the keyboard too.
  measureSettings_->setFocusPolicy(Qt::StrongFocus);
  measureSettings_->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: #2b3a2b; border: 1px solid #101810;"
      " border-radius: 4px; }"
      "QPushButton:hover { background-color: #3a4f3a; }"
      "QPushButton:pressed { background-color: #1c261c; }"));
}

// Collects the whole focus chain in one list, then links neighbours, so the list order becomes the
// Tab order.
void TMsrSetings::SetTabOrder() {
  std::vector<QWidget*> order;
  const auto addGroup = [&order](const RadioGroup* group) {
    for (int i = 0; i < group->count(); ++i) order.push_back(group->itemButton(i));
  };
  addGroup(rename_);
  // The range groups in channel order up to Temp1Range, then AcDcV1, Temp2Range
  // and the other AC/DC boxes.
  for (ChannelId channel : kAllChannels) {
    if (channel != ChannelId::Temp2) addGroup(rangeGroups_[channel]);
  }
  order.push_back(acDcBoxes_[ChannelId::Volt1]);
  addGroup(rangeGroups_[ChannelId::Temp2]);
  for (ChannelId channel : kAllChannels) {
    if (HasAcDcFlag(channel) && channel != ChannelId::Volt1) order.push_back(acDcBoxes_[channel]);
  }
  order.push_back(ren_);
  order.push_back(renameSet_);
  order.push_back(measureSettings_);
  // Each call puts order[i] right after order[i - 1]: pairs (0,1), (1,2) and so on up to the Save
  // button.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Each lambda captures its channel by value, so one RangeClick and one AcDcClick serve every group
// and every box.
void TMsrSetings::ConnectHandlers() {
  for (ChannelId channel : kAllChannels) {
    ConnectGuarded(rangeGroups_[channel], &RadioGroup::itemClicked, this, prompts_,
                   [this, channel] { RangeClick(channel); });
    // Channels without an AC/DC flag have no box in acDcBoxes_, so they get only the range
    // handler.
    if (!HasAcDcFlag(channel)) continue;
    ConnectGuarded(acDcBoxes_[channel], &QCheckBox::clicked, this, prompts_,
                   [this, channel] { AcDcClick(channel); });
  }
  ConnectGuarded(rename_, &RadioGroup::itemClicked, this, prompts_, &TMsrSetings::RenameClick);
  ConnectGuarded(renameSet_, &QPushButton::clicked, this, prompts_, &TMsrSetings::RenameSetClick);
  ConnectGuarded(measureSettings_, &QPushButton::clicked, this, prompts_,
                 &TMsrSetings::MeasureSettingsClick);
}

// Must run after the signals are connected, because the rangeChosen emitted here is what gives the
// gauges their start-up scales.
void TMsrSetings::FormCreate() {
  // Each selection announces its range at once: the gauges take their stored scales here.
  for (const ChannelInfo& channel : kChannels) {
    const QString text = store_.ReadSetting(SettingsKey, channel.rangeValue.toString());
    // setItemIndex limits the number to the items, so with four items a stored 7 selects item 3
    // and announces items[3]. A negative value stays at -1, the no-selection state every group
    // starts in, so it announces nothing.
    rangeGroups_[channel.id]->setItemIndex(IntegerFromText(text));
  }
  // Set from code: the boxes' click handlers do not run.
  for (const ChannelInfo& channel : kChannels) {
    if (!HasAcDcFlag(channel.id)) continue;
    const QString text = store_.ReadSetting(SettingsKey, channel.acDcValue.toString());
    QCheckBox* box = acDcBoxes_[channel.id];
    box->setChecked(FlagFromText(text));
    // The caption is read back from isChecked, so it shows whatever state the box actually took.
    box->setText(AcDcCaption(box->isChecked()));
  }
  for (const ChannelInfo& channel : kChannels) {
    const QString name = store_.ReadSetting(InstrumentNamesKey, channel.nameValue.toString());
    // Stored names replace the default captions from BuildControls. The Rename entries themselves
    // keep their default texts until a rename is made.
    rangeGroups_[channel.id]->setTitle(RangeCaption(name));
  }
}

// Runs on each move of the selection: a click, an arrow key, or setItemIndex in FormCreate.
// Clearing a group emits nothing, and the bounds check returns quietly for an index that ranges
// lacks.
void TMsrSetings::RangeClick(ChannelId channel) {
  const std::span<const RangeItem> items = Channel(channel).ranges;
  const int index = rangeGroups_[channel]->itemIndex();
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  Q_EMIT rangeChosen(channel, items[static_cast<std::size_t>(index)]);
}

void TMsrSetings::AcDcClick(ChannelId channel) {
  QCheckBox* box = acDcBoxes_[channel];
  box->setText(AcDcCaption(box->isChecked()));
}

// Copies the selected entry's text into the edit as the starting point for a new name; after a
// rename, that text is the name given last.
void TMsrSetings::RenameClick() {
  const int index = rename_->itemIndex();
  if (index < 0) return;
  ren_->setText(rename_->itemText(index));
}

// Does nothing without a selected entry. The name is taken as typed, so an empty edit stores and
// shows an empty name.
void TMsrSetings::RenameSetClick() {
  const int index = rename_->itemIndex();
  if (index < 0) return;
  // The entries of Rename run in channel order.
  const ChannelId channel = kAllChannels[static_cast<std::size_t>(index)];
  const QString name = ren_->text();
  const QString nameValue = Channel(channel).nameValue.toString();

  // Both branches store the name, update the entry and the group caption, and emit
  // instrumentRenamed. Voltage and current channels also send their box's present state through
  // acDcLabelChanged.
  if (HasAcDcFlag(channel)) {
    store_.WriteSetting(InstrumentNamesKey, nameValue, name);
    rename_->setItemText(index, name);
    rangeGroups_[channel]->setTitle(RangeCaption(name));
    Q_EMIT instrumentRenamed(channel, name);
    // The only step that brings the AC/DC flag to the main window.
    QCheckBox* box = acDcBoxes_[channel];
    const bool ac = box->isChecked();
    Q_EMIT acDcLabelChanged(channel, ac);
    // The caption is refreshed from the same state that was just sent.
    box->setText(AcDcCaption(ac));
  } else {
    store_.WriteSetting(InstrumentNamesKey, nameValue, name);
    Q_EMIT instrumentRenamed(channel, name);
    rename_->setItemText(index, name);
    rangeGroups_[channel]->setTitle(RangeCaption(name));
  }
}

// The Rename index is written before the last lines clear it. A group with no selection stores -1.
void TMsrSetings::MeasureSettingsClick() {
  store_.WriteSetting(SettingsKey, RenameName, QString::number(rename_->itemIndex()));
  for (const ChannelInfo& channel : kChannels) {
    store_.WriteSetting(SettingsKey, channel.rangeValue.toString(),
                        QString::number(rangeGroups_[channel.id]->itemIndex()));
  }
  for (const ChannelInfo& channel : kChannels) {
    if (!HasAcDcFlag(channel.id)) continue;
    // Each flag is written from the box's present state, as AcFlagText or DcFlagText.
    store_.WriteSetting(SettingsKey, channel.acDcValue.toString(),
                        acDcBoxes_[channel.id]->isChecked() ? AcFlagText : DcFlagText);
  }
  // Clearing fires nothing, so RenameClick does not run and the edit keeps its text.
  rename_->setItemIndex(-1);
  // With WA_QuitOnClose off and no delete-on-close, this hides the window and keeps every
  // control's state for the next showing.
  close();
}

}  // namespace orvex
