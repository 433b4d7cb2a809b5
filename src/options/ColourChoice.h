#pragma once
// The colour picker's arithmetic: sixteen levels per component, the code
// "#RRGGBB", and the named colours of its pop-up menu.

#include <QColor>
#include <QString>

#include <array>

namespace colours {

inline constexpr int kLevels = 16;   // slider positions 0 to 15
inline constexpr int kLevelStep = 17; // 15 x 17 = 255

QColor fromLevels(int red, int green, int blue);
// "#" and two upper-case hexadecimal digits per component.
QString code(const QColor &colour);

struct Named {
    const char *key;
    const char *frenchText;
    bool isColour; // false for the divider row
    int red, green, blue; // slider positions
};
inline constexpr std::array<Named, 8> kNamed{{
    {"KBlack", "Noir", true, 0, 0, 0},
    {"KWhite", "Blanc", true, 15, 15, 15},
    {"KMinus", "-", false, 0, 0, 0},
    {"KRed", "Rouge", true, 15, 0, 0},
    {"KYellow", "Jaune", true, 15, 15, 0},
    {"KBlue", "Bleu", true, 0, 0, 15},
    {"KGreen", "Vert", true, 0, 15, 0},
    {"KGrey", "Gris", true, 7, 7, 7},
}};

} // namespace colours
