// SPDX-License-Identifier: MIT
// What the command line prints on standard output about each file of a batch.
#pragma once

#include "cli/JsonReport.h"
#include "engine/Alert.h"
#include "engine/BatchTypes.h"

#include <QList>

namespace ptcdrop {

class Console;

// Sits between the batch and the alert sink that shows its messages: it notes the alerts
// of the file in hand and passes them on, and once the file is done (fileDone, in batch
// order on the batch's thread, after the file's alerts) prints what became of it:
//   Verbose  "SOURCE -> OUTPUT" for each output written, then "SOURCE: TEXT" for each hint
//   Planned  "SOURCE -> OUTPUT (new)" or "(replaces a file)" for each output a dry run found,
//            then its hints as Verbose prints them
//   Json     one JSON object (JsonReport)
// Quiet prints nothing. Paths are escaped as messages are.
class FileReport : public AlertSink
{
public:
    enum class Form
    {
        Quiet,
        Verbose,
        Planned,
        Json,
    };
    FileReport(AlertSink& shown, Console& console, Form form, bool dryRun);

    void alert(const Alert& alert) override;
    void fileDone(const FileOutcome& outcome);
    // After the batch: alerts that came with no file (the batch was refused whole).
    void finish();

private:
    AlertSink& m_shown;
    Console& m_console;
    Form m_form;
    JsonReport m_json;
    QList<Alert> m_pending; // the alerts since the last file was done
};

} // namespace ptcdrop
