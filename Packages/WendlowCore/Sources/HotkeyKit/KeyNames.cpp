/*
 * Turns a key code into the text shown for that key, from a fixed table with a numbered fallback,
 * so every code gets a name that isn't empty.
 */
#include "KeyNames.h"

#include <QHash>

namespace KeyNames {

QString name(quint16 code)
{
    // Built on the first call and shared by later ones; C++ guarantees that this happens once even
    // if several threads call together. The codes follow no alphabetical or numeric order, so
    // neighbours that look swapped are right: 4 is H and 5 is G, 22 is the digit 6 and 23 the
    // digit 5. Each code should stand here only once, as a QHash keeps one value per key. The
    // entry for 53 has the same code as the escape constant in KeyNames.h, so the two must stay in
    // step.
    static const QHash<quint16, QString> names = {
        {0, QStringLiteral("A")},    {1, QStringLiteral("S")},    {2, QStringLiteral("D")},
        {3, QStringLiteral("F")},    {4, QStringLiteral("H")},    {5, QStringLiteral("G")},
        {6, QStringLiteral("Z")},    {7, QStringLiteral("X")},    {8, QStringLiteral("C")},
        {9, QStringLiteral("V")},    {11, QStringLiteral("B")},   {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")},   {14, QStringLiteral("E")},   {15, QStringLiteral("R")},
        {16, QStringLiteral("Y")},   {17, QStringLiteral("T")},   {18, QStringLiteral("1")},
        {19, QStringLiteral("2")},   {20, QStringLiteral("3")},   {21, QStringLiteral("4")},
        {22, QStringLiteral("6")},   {23, QStringLiteral("5")},   {24, QStringLiteral("=")},
        {25, QStringLiteral("9")},   {26, QStringLiteral("7")},   {27, QStringLiteral("-")},
        {28, QStringLiteral("8")},   {29, QStringLiteral("0")},   {30, QStringLiteral("]")},
        {31, QStringLiteral("O")},   {32, QStringLiteral("U")},   {33, QStringLiteral("[")},
        {34, QStringLiteral("I")},   {35, QStringLiteral("P")},   {36, QStringLiteral("Return")},
        {37, QStringLiteral("L")},   {38, QStringLiteral("J")},   {39, QStringLiteral("'")},
        {40, QStringLiteral("K")},   {41, QStringLiteral(";")},   {42, QStringLiteral("\\")},
        {43, QStringLiteral(",")},   {44, QStringLiteral("/")},   {45, QStringLiteral("N")},
        {46, QStringLiteral("M")},   {47, QStringLiteral(".")},   {48, QStringLiteral("Tab")},
        {49, QStringLiteral("Space")}, {50, QStringLiteral("`")}, {51, QStringLiteral("Backspace")},
        {53, QStringLiteral("Esc")}, {64, QStringLiteral("F17")}, {79, QStringLiteral("F18")},
        {80, QStringLiteral("F19")}, {90, QStringLiteral("F20")}, {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},  {98, QStringLiteral("F7")},  {99, QStringLiteral("F3")},
        {100, QStringLiteral("F8")}, {101, QStringLiteral("F9")}, {103, QStringLiteral("F11")},
        {105, QStringLiteral("F13")}, {106, QStringLiteral("F16")}, {107, QStringLiteral("F14")},
        {109, QStringLiteral("F10")}, {111, QStringLiteral("F12")}, {113, QStringLiteral("F15")},
        {114, QStringLiteral("Insert")}, {115, QStringLiteral("Home")}, {116, QStringLiteral("Page Up")},
        {117, QStringLiteral("Delete")}, {118, QStringLiteral("F4")},
        {119, QStringLiteral("End")}, {120, QStringLiteral("F2")},
        {121, QStringLiteral("Page Down")}, {122, QStringLiteral("F1")},
        {123, QStringLiteral("\u2190")}, {124, QStringLiteral("\u2192")},
        {125, QStringLiteral("\u2193")}, {126, QStringLiteral("\u2191")},
    };
    const auto found = names.constFind(code);
    if (found != names.constEnd())
        return *found;
    // Reached for the gaps in the table: 10 gives "Key 10" and 52 gives "Key 52", so two unlisted
    // codes still get different names.
    return QStringLiteral("Key ") + QString::number(code);
}

} // namespace KeyNames
