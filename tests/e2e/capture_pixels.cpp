#include "capture_pixels.h"

#include "e2e_run.h"

#include <sstream>

bool ReadFrame(const std::string& output, const std::string& view, float frame[4])
{
    const std::string prefix = "e2e: frame " + view + " ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return false;
    std::istringstream numbers(output.substr(at + prefix.size()));
    return bool(numbers >> frame[0] >> frame[1] >> frame[2] >> frame[3]);
}

std::vector<E2E_ShownText> ReadShownTexts(const std::string& output, const std::string& view)
{
    std::vector<E2E_ShownText> out;
    for (const std::string& line : LinesAfter(output, "e2e: text " + view + " ")) {
        std::istringstream in(line);
        E2E_ShownText t;
        if (!(in >> t.width >> t.room))
            continue;
        std::getline(in, t.text);
        t.text.erase(0, t.text.find_first_not_of(' '));
        out.push_back(t);
    }
    return out;
}

const uint8_t* PixelAt(const LRV_Image& image, float x, float y)
{
    const int px = int(x), py = image.height - 1 - int(y);
    return image.pixels + (size_t(py) * size_t(image.width) + size_t(px)) * size_t(image.bytesPerPixel);
}

int CountColour(const LRV_Image& image, const float frame[4], const LRV_RGBA8& c)
{
    int n = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            n += p[0] == c.r && p[1] == c.g && p[2] == c.b;
        }
    return n;
}
