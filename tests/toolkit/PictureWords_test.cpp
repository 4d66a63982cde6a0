// The words on the button pictures: which pictures carry one, a button drawing its word in the
// colour of its face, and the shipped pictures' words, English and German, inside their boxes.
#include "toolkit/PictureWords.h"

#include <gtest/gtest.h>
#include <wx/dc.h>

#include <string>

#include "tests/toolkit/GermanLocale.h"
#include "tests/toolkit/ImageStoreTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/ImageStore.h"
#include "toolkit/Resource.h"
#include "toolkit/Skin.h"

namespace {

const wxColour Background(255, 0, 255);

class PictureWordsTest : public ImageFolderTest {
protected:
  void SetUp() override {
    ImageFolderTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    UseShippedImages();
    SkinSettings();
    ASSERT_TRUE(LoadAllImages());
  }

  static wxImage Render(uint32_t nImage, bool bWithWord) {
    const wxSize Size = GetImage(nImage).GetSize();
    return RenderToImage(Size.GetWidth(), Size.GetHeight(), Background, [&](wxDC& Dc) {
      if (bWithWord)
        DrawImageWithWord(Dc, nImage, wxPoint(0, 0));
      else
        Dc.DrawBitmap(GetImage(nImage), 0, 0, true);
    });
  }

  // The pixels the word changed on its picture: how many, and how many outside its box.
  static void WordPixels(uint32_t nImage, int& nInside, int& nOutside) {
    const wxImage Bare = Render(nImage, false);
    const wxImage Worded = Render(nImage, true);
    const wxRect& Box = *FindPictureWord(nImage).pBox;
    nInside = nOutside = 0;
    for (int y = 0; y < Bare.GetHeight(); y++)
      for (int x = 0; x < Bare.GetWidth(); x++)
        if (PixelAt(Bare, x, y) != PixelAt(Worded, x, y))
          (Box.Contains(x, y) ? nInside : nOutside)++;
  }
};

TEST_F(PictureWordsTest, EveryFaceOfAWordedButtonCarriesItsWord) {
  struct Case {
    const char* pszImage;
    const char* pszWord; // null: none
    PictureFace face;
  } const aCases[] = {
      {"Connect Button Over", "Connect", PictureFace::Over},
      {"Disconnect Button Pressed", "Disconnect", PictureFace::Pressed},
      {"Mode Button - Always Awake Unpressed", "Awake", PictureFace::Unpressed},
      {"Tallyfob Mode Button - LED Over", "LED", PictureFace::Over},
      {"Attributes Set Button Pressed", "Set", PictureFace::Pressed},
      {"Help Button Over", nullptr, PictureFace::Over},           // a symbol alone
      {"Mode Icon - Auto Mode", nullptr, PictureFace::Unpressed}, // no button
      {"USB Connect Button Over SMALL", nullptr, PictureFace::Unpressed},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszImage);
    const int nIndex = FindImageIndex(c.pszImage);
    ASSERT_GE(nIndex, 0);
    const PictureWord Word = FindPictureWord(static_cast<uint32_t>(nIndex));
    if (c.pszWord == nullptr) {
      EXPECT_EQ(Word.pszText, nullptr);
      continue;
    }
    ASSERT_NE(Word.pszText, nullptr);
    EXPECT_STREQ(Word.pszText, c.pszWord);
    EXPECT_EQ(FaceOfImage(static_cast<uint32_t>(nIndex)), c.face);
  }
  EXPECT_EQ(FindPictureWord(HiddenImage).pszText, nullptr);
  EXPECT_EQ(FindPictureWord("Connect Button").pszText, nullptr); // no face
}

// The word stands in its box, in the colour of the face the button shows: pressed for a toggle
// button that is on.
TEST_F(PictureWordsTest, ButtonDrawsItsWordInTheColourOfItsFace) {
  const wxColour FaceColour(32, 32, 32);
  wxBitmap Face(42, 24, 24);
  {
    wxMemoryDC Dc(Face);
    Dc.SetBackground(wxBrush(FaceColour));
    Dc.Clear();
  }
  ButtonControl Button;
  Button.SetPressedBitmap(Face);
  Button.SetOverBitmap(Face);
  Button.SetUnpressedBitmap(Face);
  Button.SetOffset(wxPoint(5, 5));
  Button.nToggleMode = 1;
  Button.Word = FindPictureWord("Mode Button - Auto Over");
  const wxColour Colours[] = {g_ButtonWordColour, g_ButtonWordOverColour,
                              g_ButtonWordPressedColour};
  struct Case {
    int nState;
    bool bToggled;
    int nColour;
  } const aCases[] = {
      {ButtonControl::StateNormal, false, 0},
      {ButtonControl::StateHover, false, 1},
      {ButtonControl::StatePressed, false, 2},
      {ButtonControl::StateNormal, true, 2},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nState << (c.bToggled ? " toggled" : ""));
    Button.SetState(c.nState);
    Button.SetToggled(c.bToggled);
    const wxImage Image = RenderToImage(52, 34, Background, [&](wxDC& Dc) { Button.Draw(Dc); });
    const wxRect Box(wxPoint(5, 5) + g_ModeWordRect.GetTopLeft(), g_ModeWordRect.GetSize());
    int anCount[3] = {0, 0, 0};
    int nOutside = 0;
    for (int y = 5; y < 5 + 24; y++)
      for (int x = 5; x < 5 + 42; x++) {
        const wxColour Pixel = PixelAt(Image, x, y);
        for (int i = 0; i < 3; i++)
          anCount[i] += Pixel == Colours[i];
        nOutside += Pixel != FaceColour && !Box.Contains(x, y);
      }
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(anCount[i] > 0, i == c.nColour) << "colour " << i << ": " << anCount[i];
    EXPECT_EQ(nOutside, 0);
  }
}

// Every word is drawn on every face of its button and stays inside its box, in English and in
// the shipped German, whose words are longer.
TEST_F(PictureWordsTest, ShippedWordsStayInsideTheirBoxes) {
  auto CheckAll = [&](const char* pszLanguage) {
    int nWorded = 0;
    for (uint32_t i = 0; i < ImageCount; i++) {
      if (FindPictureWord(i).pszText == nullptr)
        continue;
      SCOPED_TRACE(testing::Message() << pszLanguage << ": " << ImageNames[i]);
      nWorded++;
      int nInside = 0, nOutside = 0;
      WordPixels(i, nInside, nOutside);
      EXPECT_GT(nInside, 10);
      EXPECT_EQ(nOutside, 0);
    }
    EXPECT_EQ(nWorded, 30); // ten buttons of three faces
  };
  CheckAll("English");
  ShippedGermanLocale German;
  ASSERT_TRUE(German.IsInstalled());
  CheckAll("German");
}

// In German a button shows the catalogue's word, exactly as if it had been given that word.
TEST_F(PictureWordsTest, GermanButtonsShowTheCataloguesWords) {
  struct Case {
    const char* pszImage;
    const char* pszGerman;
  } const aCases[] = {
      {"Connect Button Unpressed", "Verbinden"},
      {"Disconnect Button Over", "Trennen"},
      {"Mode Button - Always Awake Pressed", "Wach"},
      {"Attributes Set Button Unpressed", "OK"},
  };
  ShippedGermanLocale German;
  ASSERT_TRUE(German.IsInstalled());
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszImage);
    const uint32_t nImage = static_cast<uint32_t>(FindImageIndex(c.pszImage));
    const wxSize Size = GetImage(nImage).GetSize();
    const wxImage Shown = Render(nImage, true);
    const wxImage Wanted =
        RenderToImage(Size.GetWidth(), Size.GetHeight(), Background, [&](wxDC& Dc) {
          Dc.DrawBitmap(GetImage(nImage), 0, 0, true);
          PictureWord Word = FindPictureWord(nImage);
          Word.pszText = c.pszGerman;
          DrawPictureWord(Dc, Word, wxPoint(0, 0), FaceOfImage(nImage));
        });
    int nDiffering = 0;
    for (int y = 0; y < Size.GetHeight(); y++)
      for (int x = 0; x < Size.GetWidth(); x++)
        nDiffering += PixelAt(Shown, x, y) != PixelAt(Wanted, x, y);
    EXPECT_EQ(nDiffering, 0);
  }
}

} // namespace
