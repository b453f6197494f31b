// Stand-in for the lens operations until they land: a pattern plays its own notes, all
// of them, on every pass; an edit is applied without an undo step.
// Delete this file when the real operations exist.
#include "model/LensPlay.h"

namespace tv8::seq {

model::Xf& xfOf(model::Pattern& p)
{
    if (!p.xf)
        p.xf.emplace();
    return *p.xf;
}

bool xfOp(model::Pattern&, const std::function<void()>& edit, bool, XfStamp&)
{
    if (edit)
        edit();
    return true;
}

const std::vector<std::shared_ptr<model::Note>>& xfPlayNotes(const model::Pattern& p)
{
    return p.part.notes;
}

std::optional<std::set<const model::Note*>> xfDensityKeep(const model::Pattern&)
{
    return std::nullopt;
}

bool xfProbHit(std::optional<ProbCount>&, const model::Pattern&,
               const std::shared_ptr<model::Note>&)
{
    return true;
}

} // namespace tv8::seq
