// What the review tests share: the folder their pictures go to ($INV_REVIEW_DIR, else
// review/ beside the test binaries' folder, made when missing), and the offscreen
// application the module's review tests draw in.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <memory>

#include "platform/qtui/application.h"

namespace testing_support {

inline QString review_dir() {
  const QByteArray env = qgetenv("INV_REVIEW_DIR");
  QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../review")
                              : QString::fromUtf8(env);
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

// One test's application, offscreen unless QT_QPA_PLATFORM says otherwise.
inline std::unique_ptr<QApplication> review_application() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_app_review";
  static char* argv[] = {name, nullptr};
  return qtui::make_application(argc, argv);
}

}  // namespace testing_support
