// SPDX-License-Identifier: MIT
// Tests of how a batch's work is scheduled: BatchSchedule's arithmetic over the descriptor
// budget, and the work queue that every thread of a batch runs.
#include "engine/BatchSchedule.h"
#include "engine/WorkQueue.h"

#include <QTest>

#include <atomic>

using namespace ptcdrop;

namespace {

constexpr qint64 kSmall = 1000;    // converted in a moment
constexpr qint64 kLarge = 1 << 20; // about 22 pieces
constexpr qint64 kUnknown = -1;    // its size was not known at the start

QList<BatchFile> filesOf(const QList<qint64>& sizes)
{
    QList<BatchFile> files;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        files.append(BatchFile{QStringLiteral("/f%1").arg(i), Handling::Classify,
                               fs::FileIdentity{1, quint64(i + 1)}, sizes[i]});
    return files;
}

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void budget_data();
    void budget();
    void mayStart_data();
    void mayStart();
    void mayHoldAhead();
    void runsEveryTaskOnce_data();
    void runsEveryTaskOnce();
    void stopFinishesQueuedWork();
};

void TestSchedule::budget_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("jobsAsked");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<qsizetype>("window");
    QTest::addColumn<qint64>("openOutputs"); // of the first file
    QTest::addColumn<qsizetype>("foldersKept");
    QTest::addColumn<qint64>("inFlight");
    QTest::addColumn<qint64>("spare");

    const QList<qint64> tenSmall(10, kSmall);
    const QList<qint64> fourLarge(4, kLarge);
    // Each row's figures add up to its budget: the files in flight, three descriptors a
    // job, two for the commit, and the spare the commit may hold.
    // clang-format off
    QTest::newRow("ample, small files")    << 65536ll << 2 << tenSmall  << 2 << qsizetype(32) << 8ll  << qsizetype(256) << 432ll << 65096ll;
    QTest::newRow("1024, large files")     << 1024ll  << 8 << fourLarge << 8 << qsizetype(89) << 8ll  << qsizetype(128) << 313ll << 685ll;
    QTest::newRow("40: a window of one")   << 40ll    << 4 << QList<qint64>(3, kSmall) << 4 << qsizetype(1) << 8ll << qsizetype(5) << 19ll << 7ll;
    QTest::newRow("8: one job, all named") << 8ll     << 2 << QList<qint64>{kUnknown}  << 1 << qsizetype(1) << 0ll << qsizetype(1) << 3ll  << 0ll;
    // clang-format on
}

void TestSchedule::budget()
{
    QFETCH(qint64, budget);
    QFETCH(int, jobsAsked);
    QFETCH(QList<qint64>, sizes);

    const QList<BatchFile> files = filesOf(sizes);
    const BatchSchedule schedule(files, jobsAsked, budget);
    QTEST(schedule.jobs(), "jobs");
    QTEST(schedule.window(), "window");
    QTEST(schedule.openOutputs(0), "openOutputs");
    QTEST(schedule.foldersKept(), "foldersKept");
    QTEST(schedule.descriptorsInFlight(), "inFlight");
    QTEST(schedule.spareDescriptors(), "spare");
    // However low the limit, the batch stays within it.
    QVERIFY(schedule.descriptorsInFlight() + 3 * schedule.jobs() + 2 +
                schedule.spareDescriptors() <=
            budget);
}

void TestSchedule::mayStart_data()
{
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<qsizetype>("committed");
    QTest::addColumn<bool>("may");

    // Two jobs over files 0-1 small, 2-6 large, 7 small and not there at the start: a
    // window of 32 for small files, of four (two a job) for large ones.
    // clang-format off
    QTest::newRow("first file")                 << qsizetype(0) << qsizetype(0) << true;
    QTest::newRow("small, ahead")               << qsizetype(1) << qsizetype(0) << true;
    QTest::newRow("large, within four")         << qsizetype(3) << qsizetype(0) << true;
    QTest::newRow("large, fifth ahead")         << qsizetype(4) << qsizetype(0) << false;
    QTest::newRow("large, once one committed")  << qsizetype(4) << qsizetype(1) << true;
    QTest::newRow("new file, ahead")            << qsizetype(7) << qsizetype(6) << false;
    QTest::newRow("new file, at the commit")    << qsizetype(7) << qsizetype(7) << true;
    QTest::newRow("past the end")               << qsizetype(8) << qsizetype(8) << false;
    // clang-format on
}

void TestSchedule::mayStart()
{
    QFETCH(qsizetype, index);
    QFETCH(qsizetype, committed);

    QList<BatchFile> files =
        filesOf({kSmall, kSmall, kLarge, kLarge, kLarge, kLarge, kLarge, kSmall});
    files.last().identity.reset();
    const BatchSchedule schedule(files, 2, 65536);
    QCOMPARE(schedule.window(), 32);
    QTEST(schedule.mayStart(index, committed), "may");
}

// A file ahead of its commit holds its unnamed share at most, and the files ahead 4096
// outputs in all.
void TestSchedule::mayHoldAhead()
{
    const QList<BatchFile> files = filesOf({kSmall, kLarge});
    const BatchSchedule schedule(files, 2, 65536);
    const qint64 share = schedule.openOutputs(0);
    QCOMPARE(share, 8);
    QVERIFY(schedule.mayHoldAhead(0, share - 1, 0));
    QVERIFY(!schedule.mayHoldAhead(0, share, 0));
    QVERIFY(schedule.mayHoldAhead(1, share, 4095));
    QVERIFY(!schedule.mayHoldAhead(1, share, 4096));
}

void TestSchedule::runsEveryTaskOnce_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("fromSource"); // handed out by the source, not pushed

    for (const int threads : {0, 1, 3}) {
        QTest::addRow("%d threads, pushed", threads) << threads << false;
        QTest::addRow("%d threads, from the source", threads) << threads << true;
    }
}

// Whatever the threads, every task runs exactly once, the waiting thread taking its share;
// with no thread at all the waiting thread does everything.
void TestSchedule::runsEveryTaskOnce()
{
    QFETCH(int, threads);
    QFETCH(bool, fromSource);

    constexpr int kTasks = 500;
    std::atomic<int> runs[kTasks] = {};
    int handedOut = 0; // under the queue's lock
    int done = 0;      // under the queue's lock
    WorkQueue queue;
    const auto task = [&](int index) {
        return [&, index] {
            runs[index].fetch_add(1);
            const std::lock_guard lock(queue.mutex());
            ++done;
            queue.notifyAll();
        };
    };
    const WorkQueue::Source source = [&]() -> WorkQueue::Task {
        if (!fromSource || handedOut == kTasks)
            return {};
        return task(handedOut++);
    };
    queue.start(threads, source);
    QCOMPARE(queue.threads(), threads);
    std::unique_lock lock(queue.mutex());
    if (!fromSource) {
        for (int i = 0; i < kTasks; ++i)
            queue.push(task(i));
    }
    queue.runUntil(
        lock, [&] { return done == kTasks; }, source);
    lock.unlock();
    queue.stop();
    for (int i = 0; i < kTasks; ++i)
        QCOMPARE(runs[i].load(), 1);
}

// stop() lets the threads finish what is queued before it joins them.
void TestSchedule::stopFinishesQueuedWork()
{
    std::atomic<int> runs{0};
    WorkQueue queue;
    queue.start(2);
    {
        const std::lock_guard lock(queue.mutex());
        for (int i = 0; i < 100; ++i)
            queue.push([&runs] { runs.fetch_add(1); });
    }
    queue.stop();
    QCOMPARE(runs.load(), 100);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
