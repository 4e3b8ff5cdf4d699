/*
 * Builds the audio and subtitle lists and the read-only chapter fields, and writes each user
 * change into the record that selectedRecord_ answers. ShowRecord fills the controls under signal
 * blockers, so filling them never writes back into the record. A change of list entry goes to
 * ChooseAudio or ChooseSubtitle. An arrow click goes through StepChapters and updates both fields
 * and the record together. The constructor leaves the controls empty and disabled until a row is
 * shown.
 */
#include "window/stream_choice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/title_row_texts.h"
#include "window/title_list_delegate.h"
#include "controls/picture_button.h"

namespace kx {
namespace {

// Always appended as the last subtitle entry, after the disc's own subtitles: with three of them
// it sits at index 3.
constexpr char kDefaultSubtitle[] = "Default";

// Variadic because audio entries are described by the stream alone, while subtitle entries also
// need the title info.
template <class... Streams>
QString EntryText(const Streams&... stream) {
  return QString::fromStdString(StreamEntryText(stream...));
}

QComboBox* StreamList(const char* name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setItemDelegate(new TStreamEntryDelegate(list));
  // The list's width follows a least length of 16 characters rather than the longest entry.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(16);
  return list;
}

QLineEdit* ChapterField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  // Read-only, so the chapter range changes only through the arrow buttons and their range checks.
  field->setReadOnly(true);
  field->setFixedWidth(36);
  field->setAlignment(Qt::AlignCenter);
  return field;
}

}  // namespace

TStreamChoice::TStreamChoice(std::function<TlvFilesRecord*()> selectedRecord, QWidget* parent)
    : QWidget(parent), selectedRecord_(std::move(selectedRecord)) {
  cmbAudioLanguage = StreamList("cmbAudioLanguage", this);
  cmbSubtitle = StreamList("cmbSubtitle", this);
  edtFrom = ChapterField("edtFrom", this);
  edtTo = ChapterField("edtTo", this);

  // Creates one up/down pair, stores the pair in the member pointers passed by reference and ties
  // each button to ChapterClick with its own ChapterButton value. It returns the pair stacked in a
  // column.
  auto arrows = [this](TPictureButton*& up, const char* upName, TPictureButton*& down, const char* downName,
                       ChapterButton upButton, ChapterButton downButton) {
    up = new TPictureButton(Glyph::ArrowUp, {}, QSize(18, 11), this);
    up->setObjectName(upName);
    down = new TPictureButton(Glyph::ArrowDown, {}, QSize(18, 11), this);
    down->setObjectName(downName);
    connect(up, &QAbstractButton::clicked, this, [this, upButton] { ChapterClick(upButton); });
    connect(down, &QAbstractButton::clicked, this, [this, downButton] { ChapterClick(downButton); });
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(up);
    column->addWidget(down);
    return column;
  };
  // The first pair steps the range's first chapter and sits beside edtFrom; the second pair steps
  // the last chapter beside edtTo.
  QVBoxLayout* fromArrows =
      arrows(btnUp, "btnUp", btnDown, "btnDown", ChapterButton::FirstUp, ChapterButton::FirstDown);
  QVBoxLayout* toArrows =
      arrows(btnUp1, "btnUp1", btnDown1, "btnDown1", ChapterButton::LastUp, ChapterButton::LastDown);

  // currentIndexChanged also fires on clear and on index changes made in code, which is why every
  // fill below blocks these signals.
  connect(cmbAudioLanguage, &QComboBox::currentIndexChanged, this, &TStreamChoice::cmbAudioLanguageChange);
  connect(cmbSubtitle, &QComboBox::currentIndexChanged, this, &TStreamChoice::cmbSubtitleChange);

  auto* chapters = new QHBoxLayout;
  chapters->addWidget(edtFrom);
  chapters->addLayout(fromArrows);
  chapters->addWidget(new QLabel("to", this));
  chapters->addWidget(edtTo);
  chapters->addLayout(toArrows);
  chapters->addStretch();

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel("Audio:", this), 0, 0);
  grid->addWidget(cmbAudioLanguage, 0, 1);
  grid->addWidget(new QLabel("Subtitle:", this), 0, 2);
  grid->addWidget(cmbSubtitle, 0, 3);
  grid->addWidget(new QLabel("Rip Chapter from: ", this), 1, 0);
  grid->addLayout(chapters, 1, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  // The widget starts with empty lists and fields and with every control disabled.
  ClearChoice();
  SetRowSelected(false);
}

void TStreamChoice::ShowRecord(const TlvFilesRecord& rec) {
  const TDVDTitleInfo& info = rec.TitleInfo;
  {
    // Without the blocker, clear and addItem would report index changes and overwrite the record's
    // chosen audio.
    const QSignalBlocker blocker(cmbAudioLanguage);
    cmbAudioLanguage->clear();
    cmbAudioLanguage->setEnabled(info.AudioCount > 0);
    for (int i = 0; i < info.AudioCount; ++i) cmbAudioLanguage->addItem(EntryText(info.Audio[i]));
    // A negative AudioIndex shows the first stream; with no streams no index is set.
    if (info.AudioCount > 0) cmbAudioLanguage->setCurrentIndex(rec.AudioIndex < 0 ? 0 : rec.AudioIndex);
  }
  {
    const QSignalBlocker blocker(cmbSubtitle);
    cmbSubtitle->clear();
    // Always enabled because the "Default" entry always exists; with no disc subtitles it is the
    // only entry.
    cmbSubtitle->setEnabled(true);
    for (int i = 0; i < info.SubtitleCount; ++i) cmbSubtitle->addItem(EntryText(info, info.Subtitles[i]));
    cmbSubtitle->addItem(kDefaultSubtitle);
    // A negative SubtitleIndex selects index 0, which is the first disc subtitle, or "Default"
    // when the disc has none.
    cmbSubtitle->setCurrentIndex(rec.SubtitleIndex < 0 ? 0 : rec.SubtitleIndex);
  }
  edtFrom->setText(QString::number(rec.ChapterFrom));
  edtTo->setText(QString::number(rec.ChapterTo));
}

void TStreamChoice::ClearChoice() {
  for (QComboBox* list : {cmbAudioLanguage, cmbSubtitle}) {
    const QSignalBlocker blocker(list);
    list->clear();
    list->setEnabled(false);
  }
  // With empty fields ChapterClick would read 0 for both ends, since toInt answers 0 for empty
  // text.
  edtFrom->clear();
  edtTo->clear();
}

// This enables the audio list even when ShowRecord disabled it for having no streams, so the order
// of the two calls decides its state.
void TStreamChoice::SetRowSelected(bool selected) {
  for (QWidget* control : std::initializer_list<QWidget*>{cmbAudioLanguage, cmbSubtitle, btnUp, btnDown, btnUp1,
                                                          btnDown1})
    control->setEnabled(selected);
}

void TStreamChoice::cmbAudioLanguageChange(int position) {
  // Ignored when no row is selected.
  if (TlvFilesRecord* rec = selectedRecord_()) ChooseAudio(*rec, position);
}

void TStreamChoice::cmbSubtitleChange(int position) {
  if (TlvFilesRecord* rec = selectedRecord_()) ChooseSubtitle(*rec, position);
}

void TStreamChoice::ChapterClick(ChapterButton button) {
  TlvFilesRecord* rec = selectedRecord_();
  if (!rec) return;
  // The range is read from the shown fields, not from the record, so the two must agree;
  // ShowRecord sets the fields from the record.
  const ChapterRange shown{edtFrom->text().toInt(), edtTo->text().toInt()};
  const std::optional<ChapterRange> moved = StepChapters(button, shown, rec->TitleInfo.ChapterCount);
  // No range from StepChapters means the step is not allowed, and then neither fields nor record
  // change.
  if (!moved) return;
  edtFrom->setText(QString::number(moved->from));
  edtTo->setText(QString::number(moved->to));
  // The record is updated with the fields, so the next click starts from the same range.
  rec->ChapterFrom = moved->from;
  rec->ChapterTo = moved->to;
}

}  // namespace kx
