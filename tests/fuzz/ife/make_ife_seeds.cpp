// Writes the seed corpus of fuzz_ife: interface files of the shapes the demo
// ships (titles, fades, several layers, comments, CR LF line ends) and a
// dictionary of the reader's tokens.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds one layer block: the texture name, a "Textures/" line, a "<texture> layer" line, the key
// count, the blend value and one line per key; the count comes from keys.size(), so it always
// matches the key lines that follow.
std::string layer(const std::string& texture, int blend, const std::vector<std::string>& keys) {
  std::string text = texture + "\nTextures/\n" + texture + " layer\n" + std::to_string(keys.size()) + "\n" +
                     std::to_string(blend) + "\n";
  for (const std::string& k : keys) text += k + "\n";
  return text;
}

void write(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps each \n exactly as written, so the CR LF seed keeps its \r bytes on every
  // platform.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "corpus";
  const std::filesystem::path dir = root / "fuzz_ife";
  std::filesystem::create_directories(dir);
  write(dir / "empty.ife", "0\n0\n");
  write(dir / "fade.ife", "1\n2\n" + layer("black.png", 2,
                                          {"0 512 384 0 0 1024 768 0 0 0 255",
                                           "1000 512 384 2 0 1024 768 0 0 0 0"}));
  write(dir / "title.ife",
        "# title and logo\n2\n5\n" +
            layer("title.tga", 1, {"0 512 600 1 0 512 128 0 0 0 0", "40 512 600 1 0 512 128 255 255 255 255",
                                   "120 512 620 0 -5.5 512 128 255 255 255 255"}) +
            "# the logo turns\n" +
            layer("logo.png", 3, {"-10 100.5 100 0 0 64 64 255 128 0 255", "2.5e2 924 100 2 360 6.4E1 64 1 2 3 4"}));
  std::string crlf;
  // Iterating a string literal also visits its terminating '\0', which is skipped; each '\n' gets
  // a '\r' written before it.
  for (char c : "1\n0\nx.jpg\n\nlayer\n1\n4\n0 1 2 0 0 3 4 5 6 7 8\n") {
    if (c == '\n') crlf += '\r';
    if (c != '\0') crlf += c;
  }
  write(dir / "crlf.ife", crlf);
  // The dictionary goes beside the corpus folder, one quoted token per line; the doubled
  // backslashes leave \x0a and \x0d\x0a escapes in the file for the dictionary parser to read.
  write(root / "fuzz_ife.dict",
        "\"\\x0a\"\n\" \"\n\"#\"\n\"-\"\n\".\"\n\"e+\"\n\"E-\"\n\"\\x0d\\x0a\"\n\"255\"\n\"1024\"\n\"768\"\n"
        "\"0 512 384 0 0 1024 768 255 255 255 255\"\n");
  return 0;
}
