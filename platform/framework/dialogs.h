// The framework's small dialogs, built from the form model's controls:
//
// FavoritePicker ("app_favoritepicker"), modeless. Run mode (File > "Quick Start...",
// and at start-up): the drop-down list cboDocuments offers every document of the
// document table, the favourites first, the first one chosen; cmdOK ("Run") closes
// the picker and runs the document chosen. Add mode (Favorites > "Add to Favorites..."): the list offers the
// documents not yet favourites; cmdOK ("Add") adds the one chosen. With nothing
// chosen OK says "Please choose a document." and the picker stays; cmdCancel closes
// it. In add mode with every document a favourite already, the list is empty and
// says so in lblPrompt.
//
// OptionsForm ("app_options"), modal: check boxes chkToolbar ("Show the standard
// toolbar"), chkQuickStart ("Show Quick Start at start-up"), chkAskExit ("Ask before
// leaving the program"); cmdOK applies and saves them (Application::apply_options),
// cmdCancel drops the changes.
//
// HelpWindow ("app_helptopic"), modeless: the topic's title in lblTopic and its text
// in the read-only edit box edtText; cmdClose closes it.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/documents.h"
#include "platform/ui/form.h"

namespace framework {

class Application;

class FavoritePicker final : public ui::Form {
 public:
  FavoritePicker(ui::Runtime& runtime, Application& app, bool add_mode);
  bool add_mode() const { return add_mode_; }
  // The documents the list offers, in its order.
  const std::vector<Document>& offered() const { return offered_; }

 private:
  void ok();

  Application& app_;
  bool add_mode_;
  std::vector<Document> offered_;
};

class OptionsForm final : public ui::Form {
 public:
  OptionsForm(ui::Runtime& runtime, Application& app);

 private:
  void ok();
  bool checked(const char* control) const;

  Application& app_;
};

class HelpWindow final : public ui::Form {
 public:
  HelpWindow(ui::Runtime& runtime, const std::string& topic, const std::string& text);
};

}  // namespace framework
