#include "sim/StandardNode.h"

#include "sim/NodeSimulator.h"

#include <QStringList>

namespace sim {

void MarkStandardNodes(NodeSimulator& simulator, std::vector<bool> standard) {
    simulator.AddNodeSetup([standard = std::move(standard)](SimNode& node) {
        const auto k = static_cast<std::size_t>(node.state().index);
        node.state().standard = k < standard.size() && standard[k];
    });
}

bool ParseNodeList(const QString& text, int nodes, std::vector<bool>* standard, QString* error) {
    standard->assign(static_cast<std::size_t>(std::max(nodes, 0)), false);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = item.trimmed().split(QLatin1Char('-'));
        bool okFirst = false;
        bool okLast = false;
        const int first = ends.value(0).toInt(&okFirst);
        const int last = ends.size() == 2 ? ends[1].toInt(&okLast) : first;
        if (!okFirst || ends.size() > 2 || (ends.size() == 2 && !okLast) || first > last)
            return fail(QStringLiteral("\"%1\" is not a node number or a range like 2-4")
                            .arg(item.trimmed()));
        if (first < 1 || last > nodes)
            return fail(QStringLiteral("node %1 is outside 1..%2")
                            .arg(first < 1 ? first : last)
                            .arg(nodes));
        for (int k = first; k <= last; ++k)
            (*standard)[static_cast<std::size_t>(k - 1)] = true;
    }
    return true;
}

} // namespace sim
