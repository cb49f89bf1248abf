// Desktop: what the Qt host asks of the desktop and its standard dialogs. The host
// never runs a system dialog itself; it asks a Desktop, so that tests replace the
// dialogs (a system dialog's exec() can block forever under the offscreen platform).
//
// SystemDesktop is the one the program uses: Qt's file, folder and print dialogs, the
// print preview, QDesktopServices for files and web pages, and the bell (sound.h: a
// chosen sound file through Qt Multimedia, the system beep when no audio output can
// play it, nothing for a silent file).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QObject;
class QPrinter;
class QUrl;
class QWidget;

namespace report {
class Document;
}

namespace qtui {

struct FileRequest {
  bool save = false;
  QString title;
  QStringList filters;  // "PDF files (*.pdf)", in order; the first is selected
  QString initial;      // a folder or a file name to start from
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The chosen path, or none when cancelled.
  virtual std::optional<QString> choose_file(QWidget* parent, const FileRequest& request) = 0;
  virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                               const QString& initial) = 0;
  // The print dialog over `printer` (set up with the defaults); true when the user
  // accepted, with `printer` set up as chosen.
  virtual bool print_dialog(QWidget* parent, QPrinter& printer) = 0;
  // Shows `doc` in a print preview and returns when it is closed.
  virtual void preview(QWidget* parent, const report::Document& doc) = 0;
  // Hands a local file (a PDF, an HTML page) to the desktop's viewer or browser; false
  // when the desktop refused.
  virtual bool open_url(const QUrl& url) = 0;
  // Plays `sound` (a file path; empty: the system's own sound).
  virtual void beep(const QString& sound) = 0;
};

class SystemDesktop final : public Desktop {
 public:
  SystemDesktop();
  ~SystemDesktop() override;
  std::optional<QString> choose_file(QWidget* parent, const FileRequest& request) override;
  std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                       const QString& initial) override;
  bool print_dialog(QWidget* parent, QPrinter& printer) override;
  void preview(QWidget* parent, const report::Document& doc) override;
  bool open_url(const QUrl& url) override;
  void beep(const QString& sound) override;

 private:
  std::unique_ptr<QObject> effect_;  // the QSoundEffect of the last file played
};

}  // namespace qtui
