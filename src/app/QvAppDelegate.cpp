// SPDX-License-Identifier: MIT
// The application delegate: builds the window from MainWindow.ui, runs its batches through
// the batch controller, and ends the application when the window closes.
#include "app/QvAppDelegate.h"

#include "app/BatchController.h"
#include "app/DesktopNotification.h"
#include "app/DropViewAccessible.h"
#include "engine/DroppedNames.h"
#include "engine/Messages.h"
#include "app/QvDropView.h"
#include "app/ShowOutputs.h"
#include "app/SummaryText.h"
#include "app/X11CloseRequests.h"
#include "ui_MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <utility>

QvAppDelegate::QvAppDelegate() = default;

QvAppDelegate::~QvAppDelegate()
{
    m_closeRequests.reset();
    if (m_batches != nullptr)
        m_batches->stop(-1);
    QCoreApplication::removeTranslator(&m_strings);
}

void QvAppDelegate::applicationDidFinishLaunching()
{
    // Before the window exists: its texts are looked up while it is built.
    ptcdrop::loadStringTable(m_strings, QLocale::system());
    QCoreApplication::installTranslator(&m_strings);

    // Before any accessible interface of the window is asked for; a factory installed before
    // the application object would be lost.
    QAccessible::installFactory(&DropViewAccessible::factory);

    m_window = std::make_unique<QMainWindow>();
    m_ui = std::make_unique<Ui::MainWindow>();
    m_ui->setupUi(m_window.get());
    m_ui->dropView->setGzipButton(m_ui->gzipCheckBox);

    m_batches = new ptcdrop::BatchController(m_window.get());
    // The worker reads the switch through this mirror, never the widget.
    m_batches->setGzip(m_ui->gzipCheckBox->isChecked());
    connect(m_ui->gzipCheckBox, &QAbstractButton::toggled, m_batches,
            &ptcdrop::BatchController::setGzip);
    connect(m_ui->dropView, &QvDropView::batchDropped, m_batches,
            [this](const QList<QByteArray>& names) { m_batches->startNames(names); });
    connect(m_batches, &ptcdrop::BatchController::runningChanged, m_ui->dropView,
            &QvDropView::setRefusingDrops);
    connect(m_batches, &ptcdrop::BatchController::finished, this, &QvAppDelegate::batchFinished);

    connect(m_ui->quitAction, &QAction::triggered, m_window.get(), &QWidget::close);
    m_batches->addWindowAction(m_ui->quitAction);
    connect(m_ui->aboutAction, &QAction::triggered, this, &QvAppDelegate::showAbout);
    connect(m_ui->manualAction, &QAction::triggered, this, &QvAppDelegate::showManual);
    connect(m_ui->joinAction, &QAction::triggered, this, &QvAppDelegate::joinPieces);
    connect(m_ui->convertAction, &QAction::triggered, this, &QvAppDelegate::convertFiles);
    connect(m_ui->dropView, &QvDropView::activated, this, &QvAppDelegate::convertFiles);
    connect(m_ui->pasteAction, &QAction::triggered, this, &QvAppDelegate::pasteFiles);
    connect(m_ui->showOutputsButton, &QAbstractButton::clicked, this, &QvAppDelegate::showOutputs);
    m_ui->showOutputsButton->hide();
    // A Tab stop once there is something to read.
    m_ui->summaryLabel->setFocusPolicy(Qt::NoFocus);
    // A folder's path cannot be wrapped: rather than widen the window, the label is cut,
    // and its tooltip and accessible name keep the whole text.
    m_ui->summaryLabel->setMinimumWidth(1);
    // One batch at a time: the items wait, as drops do, while one runs.
    connect(m_batches, &ptcdrop::BatchController::runningChanged, this, [this](bool running) {
        for (QAction* action : {m_ui->joinAction, m_ui->convertAction, m_ui->pasteAction})
            action->setEnabled(!running);
    });
    m_window->installEventFilter(this);
    // Documents handed over by the desktop (QFileOpenEvent) reach the application object.
    QCoreApplication::instance()->installEventFilter(this);
    m_window->show();
    m_closeRequests = std::make_unique<ptcdrop::X11CloseRequests>(m_window.get());
}

QvDropView* QvAppDelegate::dropView() const
{
    return m_ui ? m_ui->dropView : nullptr;
}

QCheckBox* QvAppDelegate::gzipCheckBox() const
{
    return m_ui ? m_ui->gzipCheckBox : nullptr;
}

namespace {

QList<QByteArray> absoluteNames(const QList<QByteArray>& files)
{
    QList<QByteArray> absolute;
    for (const QByteArray& file : files)
        // Not cleaned: "link/.." must mean what the kernel makes of it.
        absolute.append(file.startsWith('/') ? file
                                             : QFile::encodeName(QDir::currentPath()) + '/' + file);
    return absolute;
}

} // namespace

void QvAppDelegate::openFiles(const QList<QByteArray>& files, bool gzip)
{
    if (gzip && m_ui)
        m_ui->gzipCheckBox->setChecked(true);
    // Several files handed over one after another (one open event each) make one batch.
    if (!files.isEmpty()) {
        if (m_pending.isEmpty() || m_pending.last().gzip || m_pending.last().join)
            m_pending.append(PendingBatch{});
        m_pending.last().files.append(absoluteNames(files));
    }
    QTimer::singleShot(0, this, &QvAppDelegate::startPending);
}

bool QvAppDelegate::queueRequest(const QList<QByteArray>& files, bool gzip, bool join)
{
    if (m_closing || m_batches == nullptr)
        return false;
    m_pending.append(PendingBatch{absoluteNames(files), gzip, join});
    QTimer::singleShot(0, this, &QvAppDelegate::startPending);
    return true;
}

void QvAppDelegate::startPending()
{
    while (!m_pending.isEmpty() && !m_closing && m_batches != nullptr && !m_batches->isRunning()) {
        const PendingBatch next = m_pending.takeFirst();
        // The switch a request asked for is set as its batch starts, never earlier: the
        // running batch reads the switch for each of its files. A request without files
        // only turns it on (a bare --gzip), as at the start.
        if (next.gzip && m_ui && (!next.files.isEmpty() || *next.gzip))
            m_ui->gzipCheckBox->setChecked(*next.gzip);
        if (next.files.isEmpty())
            continue;
        if (next.join) {
            m_batches->startJob(
                next.files.size(),
                [files = next.files](ptcdrop::Conversion& conversion, ptcdrop::AlertSink& alerts) {
                    return ptcdrop::joinDroppedNames(conversion, alerts, files);
                });
        } else {
            m_batches->startNames(next.files);
        }
    }
}

void QvAppDelegate::batchFinished(const ptcdrop::BatchSummary& summary)
{
    const QString text = ptcdrop::summaryText(summary, m_batches->lastOutcomes());
    // The label tells assistive technology of its new name itself.
    m_ui->summaryLabel->setText(text);
    m_ui->summaryLabel->setToolTip(text);
    m_ui->summaryLabel->setFocusPolicy(Qt::StrongFocus);
    m_ui->showOutputsButton->setVisible(!summary.outputs.isEmpty());
    notifyIfUnwatched(text);
    startPending();
}

void QvAppDelegate::notifyIfUnwatched(const QString& summary)
{
    // Watched when the window or one of its own (the progress window, an alert) is active.
    bool watched = false;
    for (const QWidget* window = QApplication::activeWindow(); window != nullptr && !watched;
         window = window->parentWidget())
        watched = window == m_window.get();
    if (m_batches->lastDuration() < m_notifyAfter || watched)
        return;
    ptcdrop::notifyDesktop(qtTrId("window.notification.title"), summary, this);
    QApplication::alert(m_window.get());
}

void QvAppDelegate::showOutputs()
{
    if (m_batches != nullptr)
        ptcdrop::showOutputs(m_batches->lastSummary().outputs, this);
}

bool QvAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        if (!file.isEmpty())
            openFiles({QFile::encodeName(file)});
        return true;
    }
    // The window's close ends the application, whatever other windows are still open and
    // whether or not anything was ever dropped. Nothing is saved. A running batch is
    // stopped first, as Cancel would stop it, so that it leaves nothing partial behind.
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        m_closing = true;
        closeDuringBatch();
        QCoreApplication::quit();
    }
    return QObject::eventFilter(watched, event);
}

void QvAppDelegate::closeDuringBatch()
{
    if (m_batches == nullptr || m_batches->stop(kStopTimeout))
        return;
    // The worker is stuck in a call that does not return (a read from a hung device):
    // the window must still go away, and the file in hand has only temporaries to lose.
    std::fputs("ptcdrop: the running batch did not stop in time\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

namespace {

QString choosePiece(QWidget* parent)
{
    QFileDialog dialog(parent, qtTrId("window.join.title"), QString(),
                       qtTrId("window.join.filter"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QStringList chooseFiles(QWidget* parent)
{
    QFileDialog dialog(parent, qtTrId("window.convert.title"), QString(),
                       qtTrId("window.convert.filter"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

void QvAppDelegate::convertFiles()
{
    if (m_batches == nullptr || m_batches->isRunning() || m_closing)
        return;
    const QStringList files =
        m_filesChooser ? m_filesChooser(m_window.get()) : chooseFiles(m_window.get());
    if (files.isEmpty() || m_closing)
        return;
    QList<QByteArray> names;
    for (const QString& file : files)
        names.append(QFile::encodeName(file));
    // As files handed over by the desktop: a batch started meanwhile is waited for.
    openFiles(names);
}

void QvAppDelegate::pasteFiles()
{
    if (m_ui == nullptr || m_closing)
        return;
    m_ui->dropView->pasteFiles(QGuiApplication::clipboard()->mimeData());
}

void QvAppDelegate::joinPieces()
{
    if (m_batches == nullptr || m_batches->isRunning() || m_closing)
        return;
    const QString piece =
        m_pieceChooser ? m_pieceChooser(m_window.get()) : choosePiece(m_window.get());
    if (piece.isEmpty() || m_closing)
        return;
    // A batch handed over while the dialog was up may have started: the join then waits
    // for it, as a handed-over one would.
    m_pending.append(PendingBatch{{QFile::encodeName(piece)}, std::nullopt, true});
    startPending();
}

void QvAppDelegate::showManual()
{
    // The installed manual page, through the desktop's viewer for man: links; from a build
    // tree, the README.
    if (QFileInfo::exists(QStringLiteral(PTCDROP_MANUAL_PAGE)) &&
        QDesktopServices::openUrl(QUrl(QStringLiteral("man:ptcdrop(1)"))))
        return;
    const QString readme = QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../../README.md"));
    if (QFileInfo::exists(readme) && QDesktopServices::openUrl(QUrl::fromLocalFile(readme)))
        return;
    QMessageBox missing(QMessageBox::Information, QString(), qtTrId("window.manual.missing"),
                        QMessageBox::Ok, m_window.get());
    missing.setTextFormat(Qt::PlainText);
    missing.exec();
}

void QvAppDelegate::showAbout()
{
    QMessageBox about(QMessageBox::Information, qtTrId("window.menu.about").remove(u'&'),
                      qtTrId("window.about.text").arg(QCoreApplication::applicationVersion()),
                      QMessageBox::Ok, m_window.get());
    about.setTextFormat(Qt::PlainText);
    about.setIconPixmap(m_window->windowIcon().pixmap(64, 64));
    about.exec();
}
