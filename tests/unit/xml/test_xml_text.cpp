// Names and texts of nodes: short ones are kept in the node, longer ones in the document's memory.
#include <gtest/gtest.h>

#include <string>

#include "xml/xmldoc.h"
#include "xml_test_support.h"

namespace levrano {
namespace {

// Lengths on both sides of the largest text kept in the node itself.
const std::string kTexts[] = {"", "a", "abcdef", "abcdefg", "abcdefgh", "abcdefghijklmno", std::string(300, 'x')};

TEST(XmlText, EveryLengthReadsBackAfterEveryOther) {
    for (const std::string& first : kTexts) {
        for (const std::string& second : kTexts) {
            auto doc = NewXmlDocument();
            TXmlNode* node = AddElement(doc.get(), first, first);
            TXmlNode* attribute = AddAttribute(node, first, first);
            EXPECT_EQ(first, node->Name);
            EXPECT_EQ(first, attribute->Text);
            SetName(node, second);
            SetText(node, second);
            SetText(attribute, second);
            EXPECT_EQ(second, node->Name) << first.size() << " then " << second.size();
            EXPECT_EQ(second, node->Text) << first.size() << " then " << second.size();
            EXPECT_EQ(second, attribute->Text) << first.size() << " then " << second.size();
            EXPECT_EQ(second.size(), node->Text.size());
            EXPECT_EQ(second.empty(), node->Text.empty());
        }
    }
}

TEST(XmlText, PartOfItsOwnTextCanBeAssigned) {
    for (const std::string& text : kTexts) {
        if (text.empty()) continue;
        auto doc = NewXmlDocument();
        TXmlNode* node = AddElement(doc.get(), "e", text);
        SetText(node, std::string_view(node->Text).substr(1));
        EXPECT_EQ(text.substr(1), node->Text) << text.size();
        SetName(node, node->Text);
        EXPECT_EQ(text.substr(1), node->Name) << text.size();
    }
}

TEST(XmlText, ParsedTextsOfEveryLengthWriteBackTheSame) {
    for (const std::string& text : kTexts) {
        if (text.empty()) continue;
        const std::string file = "<" + text + " " + text + "=\"" + text + "&amp;\">" + text + "</" + text + ">";
        auto doc = xmltest::ParseOk(file);
        EXPECT_EQ(text, doc->Name);
        EXPECT_EQ(text, doc->Text);
        ASSERT_EQ(1, Count(doc->Attributes.get()));
        EXPECT_EQ(text, Child(doc->Attributes.get(), 0)->Name);
        EXPECT_EQ(text + "&", Child(doc->Attributes.get(), 0)->Text);
        std::string written;
        WriteXml(doc.get(), written);
        auto again = xmltest::ParseOk(written);
        EXPECT_EQ(xmltest::Describe(doc.get()), xmltest::Describe(again.get()));
    }
}

TEST(XmlText, TheAttributeContainerIsNamedAndKeepsItsName) {
    auto doc = NewXmlDocument();
    TXmlNode* node = AddElement(doc.get(), "e", "");
    AddAttribute(node, "a", "1");
    EXPECT_EQ("#attributes", node->Attributes->Name);
    SetName(node->Attributes.get(), "other");
    SetText(node->Attributes.get(), "other");
    EXPECT_EQ("#attributes", node->Attributes->Name);
    EXPECT_EQ("", node->Attributes->Text);
}

}  // namespace
}  // namespace levrano
