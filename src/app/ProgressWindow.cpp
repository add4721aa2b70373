// SPDX-License-Identifier: MIT
// The progress window: which file of the batch, how far into it, and Cancel.
#include "app/ProgressWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ptcdrop {

// The labels, bar and button are children of the dialog and are deleted with it.
ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent), m_fileLabel(new QLabel(this)), m_detailLabel(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_cancelButton(new QPushButton(qtTrId("window.cancel"), this))
{
    setWindowTitle(qtTrId("window.progress.title"));
    setModal(false);
    // A file name may contain markup; it is shown as the characters it is.
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setMinimumWidth(360);
    // Elided to the width it has, never wider: a long name must not widen the window.
    m_fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Permille rather than percent gives the bar tenth-of-a-percent steps; show() maps bytes onto
    // this range.
    m_bar->setRange(0, 1000);
    m_bar->setAccessibleName(qtTrId("window.progress.bar"));

    auto* buttons = new QDialogButtonBox(this);
    // In the reject role, a click emits rejected(), which reaches the overridden reject() below,
    // so the window is not hidden.
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressWindow::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_bar);
    layout->addWidget(m_detailLabel);
    layout->addWidget(buttons);
}

void ProgressWindow::show(const BatchProgress& progress)
{
    // Kept so that a resize can elide the name again for the new width.
    m_shown = progress;
    showFileText();
    const QLocale locale;
    m_detailLabel->setText(qtTrId("window.progress.detail")
                               .arg(locale.formattedDataSize(progress.bytesDone),
                                    locale.formattedDataSize(progress.bytesTotal))
                               .arg(progress.piecesWritten));
    // For example, 1,500,000 of 3,000,000 bytes gives 1,500,000 × 1000 / 3,000,000 = 500. More
    // bytes done than the total stays at 1000, and a zero total shows 0 instead of dividing by
    // zero.
    const int permille =
        progress.bytesTotal > 0
            ? int(std::min<qint64>(1000, progress.bytesDone * 1000 / progress.bytesTotal))
            : 0;
    m_bar->setValue(permille);
    // Only the first call shows the window; later calls just update its contents.
    if (!isVisible())
        QDialog::show();
}

void ProgressWindow::showFileText()
{
    // A fileCount of 0 comes from a default BatchProgress, as after reset().
    if (m_shown.fileCount == 0)
        return; // nothing shown yet
    // The text with an empty name measures how much room the prefix takes. For example, at 360
    // pixels with a 100-pixel prefix and no margin, the name is elided to 260 pixels.
    const QString prefix = qtTrId("window.progress.file")
                               .arg(m_shown.fileIndex + 1)
                               .arg(m_shown.fileCount)
                               .arg(QString());
    const QFontMetrics metrics(m_fileLabel->font());
    // The minimum width stands in while the label is still narrower than that; a negative room is
    // clamped to 0.
    const int room = std::max(m_fileLabel->width(), m_fileLabel->minimumWidth()) -
                     metrics.horizontalAdvance(prefix) - 2 * m_fileLabel->margin();
    const QString name = metrics.elidedText(m_shown.fileName, Qt::ElideMiddle, std::max(room, 0));
    m_fileLabel->setText(
        qtTrId("window.progress.file").arg(m_shown.fileIndex + 1).arg(m_shown.fileCount).arg(name));
    // Assistive technology reads the whole name.
    m_fileLabel->setAccessibleName(qtTrId("window.progress.file")
                                       .arg(m_shown.fileIndex + 1)
                                       .arg(m_shown.fileCount)
                                       .arg(m_shown.fileName));
}

void ProgressWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The base handles the resize first, then the name is elided again for the new width.
    showFileText();
}

void ProgressWindow::reset()
{
    // With fileCount back at 0, showFileText() does nothing until the next show().
    m_shown = BatchProgress{};
    m_fileLabel->clear();
    m_fileLabel->setAccessibleName(QString());
    m_detailLabel->clear();
    m_bar->setValue(0);
    m_cancelButton->setEnabled(true);
}

void ProgressWindow::setWaiting(qsizetype files)
{
    // Made when first needed, below the details.
    if (m_waitingLabel == nullptr) {
        // Zero files while no label exists makes none.
        if (files == 0)
            return;
        m_waitingLabel = new QLabel(this);
        m_waitingLabel->setObjectName(QStringLiteral("waitingLabel"));
        m_waitingLabel->setTextFormat(Qt::PlainText);
        // layout() is the QVBoxLayout made in the constructor; the new label goes right after the
        // details.
        static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(m_detailLabel) + 1,
                                                          m_waitingLabel);
    }
    // The count is passed to qtTrId so the text can take its plural form.
    m_waitingLabel->setText(files > 0 ? qtTrId("window.progress.waiting", int(files)) : QString());
    m_waitingLabel->setVisible(files > 0);
}

void ProgressWindow::showStopping()
{
    m_detailLabel->setText(qtTrId("window.progress.stopping"));
    // Disabled so a second stop is not offered while the first is pending.
    m_cancelButton->setEnabled(false);
}

void ProgressWindow::reject()
{
    // Escape and Cancel: the window stays until the batch has really stopped.
    emit cancelRequested();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Ignored: the window stays open, and closing only asks to stop, as Cancel does.
    event->ignore();
    emit cancelRequested();
}

} // namespace ptcdrop
