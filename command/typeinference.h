#pragma once

#include <QString>
#include <QVector>

// The .yxdb type of a column of text values, from every value it holds: Bool
// for true/false only, Int32 or Int64 for integers written plainly (no sign
// but a minus, no leading zero), Double for plain decimals (those integers with
// a fraction or an exponent), Date for YYYY-MM-DD, DateTime for YYYY-MM-DD
// hh:mm:ss; anything else, a mixture of these kinds but integers with decimals,
// or a column of missing values only, is V_WString. A missing value fits every type.
class TypeInference
{
public:
    explicit TypeInference(int columns = 0) { reset(columns); }
    void reset(int columns);
    void add(const QVector<QString>& values);
    // The setting text of the column's type ("Int32", "V_WString:1073741823").
    QString typeOf(int column) const;
    int columnCount() const { return int(kinds.size()); }

private:
    QVector<quint8> kinds; // bits of the types every value so far fits
};
