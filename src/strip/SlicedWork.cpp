#include "strip/SlicedWork.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessarine::strip {

namespace {

// Well under a frame, and under what a user feels as a stall even where a piece overruns it.
constexpr qint64 kSliceMs = 8;

struct Slices {
    QPointer<QObject> context;
    std::function<bool()> next;
    std::function<void()> finished;
};

void runSlice(const std::shared_ptr<Slices>& slices)
{
    QTimer::singleShot(0, slices->context, [slices] {
        if (!slices->context)
            return;
        QElapsedTimer slice;
        slice.start();
        bool more = true;
        while (more && slice.elapsed() < kSliceMs)
            more = slices->next();
        if (more)
            runSlice(slices);
        else
            slices->finished();
    });
}

} // namespace

void runInSlices(QObject* context, std::function<bool()> next, std::function<void()> finished)
{
    runSlice(std::make_shared<Slices>(Slices{context, std::move(next), std::move(finished)}));
}

} // namespace tessarine::strip
