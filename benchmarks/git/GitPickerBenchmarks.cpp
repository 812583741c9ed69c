// What the repository and branch picker costs the GUI thread with many branches: the picker's list
// (rows made only where they are on screen) next to a widget per branch, the way the picker was built
// before, on the same names; and the whole picker opening on a real repository of 3,000 branches
// (git's listing on a worker included), until its first frame is drawn.
//
//   build/<name>/benchmarks/git/tessarine_git_picker_benchmark [--benchmark_filter=...]

#include "git/GitBenchSupport.h"
#include "widgets/git/GitPickerList.h"
#include "widgets/git/GitRepoBranchPopoverContent.h"
#include "widgets/git/GitSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessarine::widgets::git;

namespace {

QStringList branchNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("feature/topic-%1").arg(i, 5, 10, QLatin1Char('0')));
    return names;
}

// A row as the picker drew it before: a button of its own per name.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(const QString& title)
    {
        setText(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(120, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 12));
    }
};

// The names shown and one frame drawn, from nothing.
void BM_PickerList(benchmark::State& state)
{
    const QStringList names = branchNames(int(state.range(0)));
    for (auto _ : state) {
        GitPickerList list;
        list.resize(250, 260);
        list.setEntries(names, 0);
        list.show();
        benchmark::DoNotOptimize(list.grab());
    }
    state.counters["rows"] = double(names.size());
}

void BM_WidgetPerRow(benchmark::State& state)
{
    const QStringList names = branchNames(int(state.range(0)));
    for (auto _ : state) {
        QScrollArea scroll;
        scroll.resize(250, 260);
        scroll.setWidgetResizable(true);
        auto* inner = new QWidget;
        auto* rows = new QVBoxLayout(inner);
        rows->setSpacing(6);
        for (const QString& name : names)
            rows->addWidget(new RowButton(name));
        rows->addStretch(1);
        scroll.setWidget(inner);
        scroll.show();
        benchmark::DoNotOptimize(scroll.grab());
    }
    state.counters["rows"] = double(names.size());
}

// A repository of `count` branches (packed, as git keeps many), made once.
std::unique_ptr<QTemporaryDir> g_repo;

QString repositoryWithBranches(int count)
{
    if (g_repo)
        return g_repo->path();
    g_repo = std::make_unique<QTemporaryDir>();
    const QString root = g_repo->path();
    auto git = [&](const QStringList& arguments) { return tessarine::benchmarks::runGit(root, arguments); };
    git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
         QStringLiteral("x")});
    const QByteArray head = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).standardOutput.trimmed();
    QByteArray packed("# pack-refs with: peeled fully-peeled sorted \n");
    for (const QString& name : branchNames(count))
        packed += head + " refs/heads/" + name.toUtf8() + '\n';
    QFile file(root + QStringLiteral("/.git/packed-refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write(packed);
    return root;
}

// Opening the picker on the selected repository until its branches are listed and drawn.
void BM_PickerOpens(benchmark::State& state)
{
    const QString repo = repositoryWithBranches(int(state.range(0)));
    tessarine::benchmarks::BenchManager bench;
    GitManager& manager = *bench.manager;
    gitSettings::setSelectedRepoPath(bench.store, repo);
    qsizetype listed = 0;
    for (auto _ : state) {
        GitRepoBranchPopoverContent content(
            {RepoEntry{repo, QStringLiteral("big")}}, [] {}, manager);
        QSignalSpy loaded(&content, &GitRepoBranchPopoverContent::branchesLoaded);
        content.show();
        if (loaded.isEmpty())
            loaded.wait(60000);
        benchmark::DoNotOptimize(content.grab());
        listed = content.branchList()->count();
    }
    state.counters["branches"] = double(listed);
}

BENCHMARK(BM_PickerList)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_WidgetPerRow)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PickerOpens)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tessarine.git*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_repo.reset();
    return 0;
}
