/*
 * Pins down how XML text becomes a tree of nodes, how attribute texts turn into flags and numbers,
 * and how a value is escaped so that parsing gives it back. A lookup that finds nothing yields an
 * empty node or a null attribute pointer. The converters take that null pointer as it is and
 * answer with the caller's default, so a lookup can be passed straight on to them.
 */
#include "host/xmlnode.h"

#include <QVector>
#include <gtest/gtest.h>

TEST(XMLNode, ReadsElementsChildrenAndAttributes)
{
    const XMLNode root = XMLNode::parseString(
        QStringLiteral("<MetaInfo><RecordInfo><Field name='a' type='Int32'/><Other name=\"b\"/></RecordInfo></MetaInfo>"));
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(root.getName(), QStringLiteral("MetaInfo"));
    const XMLNode info = root.getChildNode(QStringLiteral("RecordInfo"), nullptr);
    ASSERT_EQ(info.nChildNode(), 2);
    EXPECT_EQ(*info.getChildNode(0).getAttribute(QStringLiteral("type")), QStringLiteral("Int32"));
    EXPECT_EQ(*info.getChildNode(1).getAttribute(QStringLiteral("name")), QStringLiteral("b"));
    EXPECT_EQ(info.getChildNode(0).getAttribute(QStringLiteral("size")), nullptr);
    EXPECT_TRUE(info.getChildNode(2).isEmpty());
    // Names match by case: the child is RecordInfo, so recordinfo finds nothing and gives an empty
    // node.
    EXPECT_TRUE(root.getChildNode(QStringLiteral("recordinfo"), nullptr).isEmpty());
}

TEST(XMLNode, CopiesOutliveTheirOrigin)
{
    const QString* value = nullptr;
    XMLNode child;
    {
        const XMLNode root = XMLNode::parseString(QStringLiteral("<a><b x='1'/></a>"));
        // root is destroyed at the closing brace, so child has to keep the data it reads alive by
        // itself. The attribute is fetched only after that.
        child = root.getChildNode(0);
    }
    value = child.getAttribute(QStringLiteral("x"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, QStringLiteral("1"));
}

TEST(XMLNode, MalformedTextGivesTheEmptyNode)
{
    for (const char* text : {"", "not xml", "<a><b></a>", "<a", "<a x='1></a>"})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(XMLNode::parseString(QString::fromLatin1(text)).isEmpty());
    }
    EXPECT_TRUE(XMLNode::parseString(static_cast<const ushort*>(nullptr)).isEmpty());
    // What follows the document element (a writer's own terminator, padding) is not read.
    EXPECT_FALSE(XMLNode::parseString(QStringLiteral("<a/>\n\n")).isEmpty());
}

TEST(XMLNode, ZeroTerminatedUtf16Text)
{
    const QString text = QStringLiteral("<RecordInfo><Field name='caf\u00e9'/></RecordInfo>");
    // The extra unit stays zero and ends the text, since this overload of parseString is given no
    // length.
    QVector<ushort> units(text.size() + 1, 0);
    memcpy(units.data(), text.utf16(), size_t(text.size()) * 2);
    const XMLNode node = XMLNode::parseString(units.constData());
    EXPECT_EQ(*node.getChildNode(0).getAttribute(QStringLiteral("name")), QStringLiteral("caf\u00e9"));
}

TEST(XMLConverters, NullGivesTheDefault)
{
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0"), word = QStringLiteral("true"),
                  junk = QStringLiteral("abc"), number = QStringLiteral(" 42 ");
    EXPECT_EQ(xmltoa(nullptr, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(xmltob(nullptr, 1), 1);
    EXPECT_EQ(xmltob(&one, 0), 1);
    EXPECT_EQ(xmltob(&zero, 1), 0);
    EXPECT_EQ(xmltob(&word, 0), 1);
    // Unreadable text counts as false even with a default of 1, whereas xmltoi below falls back to
    // its default of 7.
    EXPECT_EQ(xmltob(&junk, 1), 0);
    EXPECT_EQ(xmltoi(nullptr, 7), 7);
    EXPECT_EQ(xmltoi(&number, 7), 42);
    EXPECT_EQ(xmltoi(&junk, 7), 7);
}

TEST(ToXMLStringTool, EveryValueReadsBackUnchanged)
{
    const ToXMLStringTool tool;
    const QString values[] = {QStringLiteral("it's & <this> \"one\""), QStringLiteral("two\nlines\tand\r"),
                              QStringLiteral("caf\u00e9 \U0001F600"), QString()};
    for (const QString& value : values)
    {
        for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')})
        {
            // Both %1 places take the quote and %2 takes the escaped value, so the escaping has to
            // hold inside either kind of quote.
            const QString element = QStringLiteral("<a v=%1%2%1/>").arg(quote).arg(tool.toXML(value));
            const XMLNode node = XMLNode::parseString(element);
            ASSERT_FALSE(node.isEmpty()) << element.toStdString();
            EXPECT_EQ(*node.getAttribute(QStringLiteral("v")), value);
        }
    }
}
