// Tests of the XML tree builder: elements taken one by one come out as they read whole.
#include "XmlNode.h"
#include "XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

XmlNode read_whole(const std::string& text, XmlTreeBuilder::Blanks blanks)
{
    XmlTreeBuilder builder(blanks);
    XmlReader reader(builder, 16);
    EXPECT_TRUE(reader.readAll(text));
    return builder.root();
}

}  // namespace

// A taken element's memory goes to the next element read: nothing of one may show in the next,
// whatever their shapes (more or fewer attributes, children, texts, comments).
TEST(XmlTreeBuilder, ElementsTakenOneByOneMatchTheWholeTree)
{
    const std::string text = R"(<List>
  <Item a="1" b="two" c="a value longer than a short string buffer" d="4">
    <Child x="1">text <!-- note --> more</Child>
    <Child/>
    text between
  </Item>
  <Item/>
  <Item e="only one"><Deep><Deeper y="2">down</Deeper></Deep></Item>
  <Item a="again" b="">  </Item>
  <!-- a comment between -->
  <Item c="a value longer than a short string buffer, once more"><Child x="9"/>tail</Item>
</List>)";
    for (const auto blanks : {XmlTreeBuilder::Blanks::Keep, XmlTreeBuilder::Blanks::Trim}) {
        const XmlNode whole = read_whole(text, blanks);
        std::vector<XmlNode> taken;
        XmlTreeBuilder builder(blanks, [&](const std::vector<XmlNode>& open, XmlNode& element) {
            if (open.size() != 1)
                return false;
            taken.push_back(element);
            return true;
        });
        XmlReader reader(builder, 16);
        ASSERT_TRUE(reader.readAll(text));
        std::vector<XmlNode> wholeItems;
        for (const XmlNode& c : whole.children)
            if (c.kind == XmlNode::Kind::Element)
                wholeItems.push_back(c);
        EXPECT_EQ(taken, wholeItems);
        ASSERT_EQ(taken.size(), 5u);
        EXPECT_TRUE(taken[1].attributes.empty());
        EXPECT_TRUE(taken[1].children.empty());
        ASSERT_EQ(taken[3].attributes.size(), 2u);
        EXPECT_EQ(taken[3].attributes[1].value, "");
    }
}
