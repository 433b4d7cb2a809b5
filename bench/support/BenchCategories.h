#pragma once
// The gallery reply of many nested categories that the tree list's
// benchmarks fill their lists from.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace bench {

// A "pwg.categories.getAdminList" reply of `count` categories, listed
// parents first as the gallery lists them. Each one goes under a random
// earlier category (one in ten at the top level), so the tree is both wide
// and deep; `chain` nests every category in the one before.
inline QString categoriesReply(int count, bool chain = false)
{
    QRandomGenerator random(42);
    QStringList uppercats;
    QStringList items;
    uppercats.reserve(count);
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int id = i + 1;
        QString path = QString::number(id);
        if (chain && i > 0)
            path = uppercats.at(i - 1) + QLatin1Char(',') + path;
        else if (!chain && i > 0 && random.bounded(10) != 0)
            path = uppercats.at(random.bounded(i)) + QLatin1Char(',') + path;
        uppercats << path;
        items << QStringLiteral("{\"id\":%1,\"name\":\"Cat\\u00e9gorie %1\",\"uppercats\":\"%2\","
                                "\"nb_images\":3,\"status\":\"public\"}")
                     .arg(id)
                     .arg(path);
    }
    return QStringLiteral("{\"stat\":\"ok\",\"result\":{\"categories\":[") + items.join(QLatin1Char(','))
           + QStringLiteral("]}}");
}

} // namespace bench
