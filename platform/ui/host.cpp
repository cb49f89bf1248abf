/*
 * Works out the answers a message box can give, with no window involved. box_answers turns a
 * button set into a list in button order, and default_answer and escape_answer both pick from that
 * list, so its order decides what a button number means.
 */
#include "platform/ui/host.h"

#include <algorithm>

namespace ui {

const char* answer_name(Answer a) {
  switch (a) {
    case Answer::kOk:
      return "OK";
    case Answer::kCancel:
      return "Cancel";
    case Answer::kAbort:
      return "Abort";
    case Answer::kRetry:
      return "Retry";
    case Answer::kIgnore:
      return "Ignore";
    case Answer::kYes:
      return "Yes";
    case Answer::kNo:
      return "No";
  }
  return "?";
}

std::vector<Answer> box_answers(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return {Answer::kOk};
    case Buttons::kOkCancel:
      return {Answer::kOk, Answer::kCancel};
    case Buttons::kAbortRetryIgnore:
      return {Answer::kAbort, Answer::kRetry, Answer::kIgnore};
    case Buttons::kYesNoCancel:
      return {Answer::kYes, Answer::kNo, Answer::kCancel};
    case Buttons::kYesNo:
      return {Answer::kYes, Answer::kNo};
    case Buttons::kRetryCancel:
      return {Answer::kRetry, Answer::kCancel};
  }
  return {Answer::kOk};
}

Answer default_answer(const MessageBox& box) {
  const std::vector<Answer> answers = box_answers(box.buttons);
  // Button numbers count from 1, and one out of range moves to the nearest button: 3 on a kYesNo
  // box becomes 2, which gives kNo.
  const int i = std::clamp(box.default_button, 1, static_cast<int>(answers.size()));
  return answers[static_cast<size_t>(i - 1)];
}

Answer escape_answer(const MessageBox& box) {
  const std::vector<Answer> answers = box_answers(box.buttons);
  // Cancel is tried first, so kYesNoCancel gives kCancel although it also offers kNo.
  for (Answer a : {Answer::kCancel, Answer::kNo}) {
    if (std::find(answers.begin(), answers.end(), a) != answers.end()) return a;
  }
  return default_answer(box);
}

}  // namespace ui
