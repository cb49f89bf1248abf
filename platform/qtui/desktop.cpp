#include "platform/qtui/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

#include "platform/qtui/report_render.h"

namespace qtui {

std::optional<QString> SystemDesktop::choose_file(QWidget* parent, const FileRequest& request) {
  const QString filter = request.filters.join(";;");
  const QString path =
      request.save ? QFileDialog::getSaveFileName(parent, request.title, request.initial, filter)
                   : QFileDialog::getOpenFileName(parent, request.title, request.initial, filter);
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
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&doc](QPrinter* p) { (void)render_to_printer(*p, doc); });
  dialog.exec();
}

bool SystemDesktop::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemDesktop::beep(const QString& sound) {
  // Without Qt Multimedia a sound file cannot be played; the system's beep stands in.
  (void)sound;
  QApplication::beep();
}

}  // namespace qtui
