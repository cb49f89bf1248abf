/*
 * Runs Qt's standard dialogs, blocking until the user is done, and hands back plain results: a
 * path or nothing, true or false. The print dialog changes the caller's printer, while the preview
 * makes one of its own. Between calls only the bell keeps anything: the sound effect last made.
 */
#include "platform/qtui/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

#include "platform/qtui/report_render.h"
#include "platform/qtui/sound.h"

#if defined(INV_HAVE_QT_MULTIMEDIA)
#include <QSoundEffect>
#endif

namespace qtui {

std::optional<QString> SystemDesktop::choose_file(QWidget* parent, const FileRequest& request) {
  // Qt separates name filters by two semicolons: "PDF files (*.pdf)" and "All files (*)" become
  // "PDF files (*.pdf);;All files (*)".
  const QString filter = request.filters.join(";;");
  const QString path =
      request.save ? QFileDialog::getSaveFileName(parent, request.title, request.initial, filter)
                   : QFileDialog::getOpenFileName(parent, request.title, request.initial, filter);
  // Qt reports a cancelled dialog as an empty path, so callers get no value instead.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> SystemDesktop::choose_folder(QWidget* parent, const QString& title,
                                                    const QString& initial) {
  const QString path = QFileDialog::getExistingDirectory(parent, title, initial);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

bool SystemDesktop::print_dialog(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

void SystemDesktop::preview(QWidget* parent, const report::Document& doc) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QString::fromUtf8(doc.title().c_str()));
  // The signal can come several times, as when the user changes the page setup, and each time the
  // document is rendered anew. Capturing `doc` by reference works because exec() returns only
  // after the preview closes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&doc](QPrinter* p) { (void)render_to_printer(*p, doc); });
  dialog.exec();
}

bool SystemDesktop::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

SystemDesktop::SystemDesktop() = default;
SystemDesktop::~SystemDesktop() = default;

void SystemDesktop::beep(const QString& sound) {
  switch (bell_plan(sound, can_play_files())) {
    case BellPlan::kSilent:
      return;
    case BellPlan::kSystemBeep:
      QApplication::beep();
      return;
    case BellPlan::kPlayFile:
      break;
  }
#if defined(INV_HAVE_QT_MULTIMEDIA)
  // One effect per file, kept so that it plays to its end after the bell returns (the
  // warning box that follows runs the event loop).
  auto* effect = static_cast<QSoundEffect*>(effect_.get());
  if (effect == nullptr || effect->source() != QUrl::fromLocalFile(sound)) {
    auto made = std::make_unique<QSoundEffect>();
    effect = made.get();
    effect->setSource(QUrl::fromLocalFile(sound));
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
      if (effect->status() == QSoundEffect::Error) QApplication::beep();
    });
    // Replacing the effect destroys the previous one, so a different file cuts off a sound still
    // playing.
    effect_ = std::move(made);
  }
  effect->play();
#else
  QApplication::beep();
#endif
}

}  // namespace qtui
