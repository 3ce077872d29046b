/*
 * Holds one process-wide evaluation function. Set swaps in a new one and returns the old one, and
 * Run calls a copy of it, only when the project is not null. IsEvaluationTemplate matches a key
 * exactly against a fixed list of nine.
 */
#include "EvaluationHook.h"

#include <algorithm>
#include <array>
#include <utility>

namespace EvaluationHook {

namespace {

Function &installed() {
    static Function evaluation;
    return evaluation;
}

} // namespace

Function Set(Function evaluation) { return std::exchange(installed(), std::move(evaluation)); }

void Run(ProjectFile *project) {
    // A copy, so an evaluation that replaces itself finishes its run.
    const Function evaluation = installed();
    // Does nothing for a null project or when no function is installed.
    if (project && evaluation)
        evaluation(project);
}

bool IsEvaluationTemplate(double pt) {
    static constexpr std::array<double, 9> keys{3203.0, 3203.5, 3204.0, 3205.0, 3206.0,
                                                3207.0, 3208.0, 3211.5, 3212.0};
    return std::find(keys.begin(), keys.end(), pt) != keys.end();
}

} // namespace EvaluationHook
