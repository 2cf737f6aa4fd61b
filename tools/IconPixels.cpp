// Build-time tool: decodes the window icon's PNG renderings and writes them out as C++ arrays of
// ARGB pixels (platform/appkit/IconPixels.h), so the program shows its icon without decoding.
// Usage: IconPixels OUTPUT.cpp PNG...
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp PNG...\n", argv[0]);
        return 2;
    }
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(
        "// Made by tools/IconPixels from share/icons; do not edit.\n"
        "#include \"platform/appkit/IconPixels.h\"\n\nnamespace platform {\n\nnamespace {\n\n",
        out);
    for (int i = 2; i < argc; ++i) {
        const QImage image
            = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            std::fclose(out);
            std::remove(argv[1]);
            return 1;
        }
        std::fprintf(out, "const std::uint32_t pixels%d[] = {", i - 2);
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                std::fprintf(out, "%s0x%08x,", x % 8 ? " " : "\n    ", unsigned(row[x]));
        }
        std::fputs("\n};\n\n", out);
    }
    std::fputs("} // namespace\n\nconst IconPixels windowIconPixels[] = {\n", out);
    for (int i = 2; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        std::fprintf(out, "    {%d, %d, pixels%d},\n", image.width(), image.height(), i - 2);
    }
    std::fprintf(out,
        "};\nconst std::size_t windowIconPixelsCount = %d;\n\n} // namespace platform\n", argc - 2);
    return std::fclose(out) == 0 ? 0 : 1;
}
