// e2 values in the classic record form: the fields a classic file of the same
// values holds, and the values no classic field holds refused.

#include "yxdb/e2classicform.h"
#include "yxdb/e2file.h"

#include <QDate>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
E2Column column(const char* name, const char* type, YxdbFieldType fieldType)
{
    E2Column c;
    c.name = QLatin1String(name);
    c.type = QLatin1String(type);
    c.fieldType = fieldType;
    return c;
}

// The day counts from 1899-12-30 and goes into integer; hundredths are hundredths of a second from
// midnight, left at 0 for a Date.
E2Value dayValue(E2ValueKind kind, qint64 day, qint32 hundredths = 0)
{
    E2Value v;
    v.kind = kind;
    v.integer = day;
    v.hundredths = hundredths;
    return v;
}
} // namespace

// Every day a classic Date field spells, against Qt's calendar.
TEST(E2ClassicForm, EveryDayFrom1899To9999IsTheCalendarsDate)
{
    E2ClassicForm form;
    QString message;
    // start and write return true when they refuse, with the reason in message, so false is
    // success here.
    ASSERT_FALSE(form.start({column("d", "Date", YxdbFieldType::Date)}, QStringLiteral("f.yxdb"), &message));
    const QDate epoch(1899, 12, 30);
    for (qint64 day = 0; day <= 2958465; ++day)
    {
        const E2Value v = dayValue(E2ValueKind::Date, day);
        ASSERT_FALSE(form.write(&v, 1, &message)) << day;
        // With a single Date column the field opens the record: ten characters of text, then the
        // null flag at byte 10.
        const QByteArray text(form.recordStart(), 10);
        ASSERT_EQ(form.recordStart()[10], 0) << day; // present
        int year, month, dayOfMonth;
        QDate::fromJulianDay(epoch.toJulianDay() + day).getDate(&year, &month, &dayOfMonth);
        const QByteArray expected = QByteArray::number(year).rightJustified(4, '0') + '-' +
                                    QByteArray::number(month).rightJustified(2, '0') + '-' +
                                    QByteArray::number(dayOfMonth).rightJustified(2, '0');
        ASSERT_EQ(text, expected) << day;
    }
    // 2958465 is 9999-12-31, so this is the first day out of range. The record number given to
    // write, 7, and the names given to start come back in the message.
    const E2Value past = dayValue(E2ValueKind::Date, 2958466);
    EXPECT_TRUE(form.write(&past, 7, &message));
    EXPECT_EQ(message, QStringLiteral("File 'f.yxdb', record 7, column 'd': its date of day 2958466 from 1899-12-30 lies "
                                      "past 9999-12-31, the last a date holds"));
}

// Days that come again, and days that share the low bits of a day spelled
// before, read as a form that meets each the first time spells them.
TEST(E2ClassicForm, DaysMetAgainAreSpelledAsTheFirstTime)
{
    E2ClassicForm form;
    QString message;
    ASSERT_FALSE(form.start({column("d", "Date", YxdbFieldType::Date)}, QStringLiteral("f.yxdb"), &message));
    // 45000, 45000 + 1024 and 45000 + 2048 all leave 968 when divided by 1024, so they share their
    // low ten bits; so do 0 and 1024. Going back to the earlier day shows whether the other one
    // was taken for it.
    for (const qint64 day : {45000, 45000 + 1024, 45000, 45000 + 2048, 0, 1024, 0, 2958465, 2958465 - 1024, 2958465, 45001})
    {
        E2ClassicForm fresh;
        ASSERT_FALSE(fresh.start({column("d", "Date", YxdbFieldType::Date)}, QStringLiteral("f.yxdb"), &message));
        const E2Value v = dayValue(E2ValueKind::Date, day);
        ASSERT_FALSE(form.write(&v, 1, &message)) << day;
        ASSERT_FALSE(fresh.write(&v, 1, &message)) << day;
        EXPECT_EQ(QByteArray(form.recordStart(), 11), QByteArray(fresh.recordStart(), 11)) << day;
    }
    // A refused day leaves what was spelled before.
    const E2Value past = dayValue(E2ValueKind::Date, 2958465 + 1024);
    // This day shares its low ten bits with 2958465, spelled in the loop above, so a refusal that
    // still kept something of it would show in the next write.
    EXPECT_TRUE(form.write(&past, 2, &message));
    const E2Value last = dayValue(E2ValueKind::Date, 2958465);
    ASSERT_FALSE(form.write(&last, 3, &message));
    EXPECT_EQ(QByteArray(form.recordStart(), 10), QByteArray("9999-12-31"));
}

TEST(E2ClassicForm, DateTimesAreWholeSecondsAndNullsSetTheFlag)
{
    E2ClassicForm form;
    QString message;
    ASSERT_FALSE(form.start({column("t", "DateTime", YxdbFieldType::DateTime)}, QStringLiteral("f.yxdb"), &message));
    // 8639900 hundredths are 86399 whole seconds, which is 23:59:59.
    const E2Value last = dayValue(E2ValueKind::DateTime, 2958465, 8639900);
    ASSERT_FALSE(form.write(&last, 1, &message));
    // Nineteen characters, then the flag at byte 19; the explicit length of 20 keeps that zero in
    // the comparison.
    EXPECT_EQ(QByteArray(form.recordStart(), 20), QByteArray("9999-12-31 23:59:59\0", 20));
    // A value left as constructed is a null.
    E2Value null;
    ASSERT_FALSE(form.write(&null, 2, &message));
    EXPECT_EQ(form.recordStart()[19], 1);
    // 150 hundredths are 1.5 seconds: a fraction of a second is refused, not rounded or cut off.
    const E2Value fraction = dayValue(E2ValueKind::DateTime, 1, 150);
    EXPECT_TRUE(form.write(&fraction, 3, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("record 3, column 't': its time of 150 hundredths"))) << message.toStdString();
}
