// One paint of the patch window's map with 512 responders, and a drag step over it.

#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "rdm/PatchMap.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The members are built in declaration order, so the directory exists before the form's options
// use it. They are destroyed in reverse: the patch window, then the form, then the directory.
struct Windows {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> patch;

    explicit Windows(QSize size = {TForm2::kDesignWidth, TForm2::kDesignHeight}) {
        TForm1::Options o = BenchWindowOptions(dir);
        form = std::make_unique<TForm1>(o);
        patch = std::make_unique<TForm2>(LinkPatchWindow(*form));
        form->SetForm2(patch.get());
        // 512 responders, footprints 1 to 16, overlapping all over the universe.
        rdm::UidTable& table = form->rdm().RdmUidList;
        // The table is filled to its capacity, and every row is written below.
        table.count = rdm::UidTable::kCapacity;
        for (std::size_t i = 0; i < table.count; ++i) {
            const auto footprint = static_cast<std::uint16_t>(1 + i % 16);
            // The last value is (i*37) mod (512 - footprint), so adding the footprint keeps it
            // under 512. For example, i = 20 gives footprint 5 and 740 mod 507 = 233.
            table.rows[i] = {0x8888'0000'0000ull + i, 1, footprint,
                             static_cast<std::uint16_t>((i * 37) % (512 - footprint))};
            form->ComboBox_UID->addItem(QString::number(i + 1));
        }
        form->rdm().OpenPatchWindow();
        patch->resize(size);
        // Item 256 is selected, and pending events are processed so resize and layout are settled
        // before anything is timed.
        patch->ListView1->setCurrentItem(patch->ListView1->topLevelItem(256));
        QApplication::processEvents();
    }
};

void BM_PaintMap512Responders(benchmark::State& state) {
    // The height grows by half the extra width: Arg 920 adds 920 px across and 460 px down.
    Windows w(QSize(TForm2::kDesignWidth + static_cast<int>(state.range(0)),
                    TForm2::kDesignHeight + static_cast<int>(state.range(0)) / 2));
    // The map is painted into an off-screen image of the paint box's size. The painter is ended
    // before the bits are read.
    QImage image(w.patch->PaintBox1->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter canvas(&image);
        w.patch->PaintBox1Paint(canvas);
        canvas.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cell_px"] = w.patch->CellWidth;
}
// Extra width in pixels: the design size, and a window twice as wide.
BENCHMARK(BM_PaintMap512Responders)->Arg(0)->Arg(920)->Unit(benchmark::kMicrosecond);

// A drag step to a new cell: the handler, one repaint of the on-screen paint box.
void BM_DragStep512Responders(benchmark::State& state) {
    Windows w;
    QWidget* box = w.patch->PaintBox1;
    int cell = 0;
    for (auto _ : state) {
        // Stepping through 400 cells means every event lands in a different cell than the one
        // before. The 32-column, 22-pixel grid with a 5-pixel offset puts each point inside its
        // cell.
        cell = (cell + 1) % 400;
        const QPointF at((cell % 32) * 22 + 5, (cell / 32) * 22 + 5);
        // With the left button held in the buttons argument, the handler sees a drag rather than a
        // hover.
        QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
    }
}
BENCHMARK(BM_DragStep512Responders)->Unit(benchmark::kMicrosecond);

void BM_BuildMap512Responders(benchmark::State& state) {
    // The rows follow the same start pattern as the table, with a fixed modulus of 496 (512 minus
    // the largest footprint of 16).
    std::vector<patch::Placement> rows(512);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {static_cast<std::uint16_t>((i * 37) % 496),
                   static_cast<std::uint16_t>(1 + i % 16)};
    patch::MapCells cells;
    // The cells are reused across iterations, so each call rebuilds into existing storage.
    for (auto _ : state) {
        patch::BuildMap(cells, rows, 256, 100);
        benchmark::DoNotOptimize(cells.count.data());
    }
}
BENCHMARK(BM_BuildMap512Responders);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
