// Checks a screenshot: kerbside_png_check FILE CHECK… ; exits 1 naming the first
// check that fails.
//   size W H                 the picture's size
//   varied                   more than a few hundred distinct colours (not a blank frame)
//   pixel X Y #rrggbb TOL    that pixel is within TOL of the colour in every channel
//   not X Y #rrggbb TOL      that pixel is further than TOL from it in some channel
//   has X Y W H #rrggbb TOL  some pixel of the region is within TOL of the colour
//   none X Y W H #rrggbb TOL no pixel of the region is
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

bool parse_color(const std::string& s, Rgb* out) {
  if (s.size() != 7 || s[0] != '#') return false;
  const long v = std::strtol(s.c_str() + 1, nullptr, 16);
  *out = {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
          static_cast<int>(v & 255)};
  return true;
}

bool near(const Rgb& a, const Rgb& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kerbside_png_check FILE CHECK...\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(argv[1], &w, &h, &n, 3);
  if (!data) {
    std::fprintf(stderr, "%s: cannot read the PNG\n", argv[1]);
    return 1;
  }
  auto at = [&](int x, int y) {
    const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 3;
    return Rgb{p[0], p[1], p[2]};
  };
  std::vector<std::string> a(argv + 2, argv + argc);
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", argv[1], what.c_str());
    stbi_image_free(data);
    return 1;
  };
  auto num = [&](std::size_t i) { return i < a.size() ? std::atoi(a[i].c_str()) : -1; };
  for (std::size_t i = 0; i < a.size();) {
    const std::string check = a[i];
    if (check == "size") {
      if (w != num(i + 1) || h != num(i + 2))
        return fail("size is " + std::to_string(w) + "x" + std::to_string(h));
      i += 3;
    } else if (check == "varied") {
      std::set<int> colours;
      for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
          const Rgb c = at(x, y);
          colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
      if (colours.size() < 200) return fail("only " + std::to_string(colours.size()) + " colours");
      i += 1;
    } else if (check == "pixel" || check == "not") {
      const int x = num(i + 1), y = num(i + 2), tol = num(i + 4);
      Rgb want{};
      if (i + 4 >= a.size() || !parse_color(a[i + 3], &want) || x < 0 || y < 0 || x >= w || y >= h)
        return fail("bad check " + check);
      const Rgb got = at(x, y);
      const bool is_near = near(got, want, tol);
      if (is_near != (check == "pixel")) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %d %d: got #%02x%02x%02x, %s %s (tolerance %d)",
                      check.c_str(), x, y, got.r, got.g, got.b,
                      check == "pixel" ? "wanted" : "must not be", a[i + 3].c_str(), tol);
        return fail(buf);
      }
      i += 5;
    } else if (check == "has" || check == "none") {
      const int x0 = num(i + 1), y0 = num(i + 2), rw = num(i + 3), rh = num(i + 4),
                tol = num(i + 6);
      Rgb want{};
      if (i + 6 >= a.size() || !parse_color(a[i + 5], &want)) return fail("bad check " + check);
      bool found = false;
      int fx = 0, fy = 0;
      for (int y = std::max(0, y0); y < std::min(h, y0 + rh) && !found; ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + rw) && !found; ++x)
          if ((found = near(at(x, y), want, tol))) fx = x, fy = y;
      if (check == "has" && !found)
        return fail("no " + a[i + 5] + " in the region " + a[i + 1] + " " + a[i + 2]);
      if (check == "none" && found)
        return fail(a[i + 5] + " at " + std::to_string(fx) + " " + std::to_string(fy) +
                    " in the region " + a[i + 1] + " " + a[i + 2]);
      i += 7;
    } else {
      return fail("unknown check " + check);
    }
  }
  stbi_image_free(data);
  return 0;
}
