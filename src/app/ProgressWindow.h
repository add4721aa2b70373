// SPDX-License-Identifier: MIT
// The window that shows how far a batch has come and offers to cancel it.
#pragma once

#include "engine/Conversion.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ptcdrop {

// Not modal: alerts of the batch come on top of it and stay answerable, and the main
// window stays painted. Cancel, Escape and its close button all ask to stop the batch.
class ProgressWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent);

    void show(const BatchProgress& progress);
    // After a cancel request, until the batch has stopped.
    void showStopping();
    // Before a batch starts: Cancel is offered again, no text of the last batch stays.
    void reset();
    // Files handed over meanwhile, waiting for this batch to end ("Then 2 more files.");
    // nothing is shown for none.
    void setWaiting(qsizetype files);

signals:
    void cancelRequested();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // "File 1 of 2: name" with the name elided in the middle to the label's width.
    void showFileText();

    BatchProgress m_shown;
    QLabel* m_fileLabel;
    QLabel* m_detailLabel;
    QLabel* m_waitingLabel = nullptr;
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
};

} // namespace ptcdrop
