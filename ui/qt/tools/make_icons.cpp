// make_icons OUTDIR: draws the program's pictures into OUTDIR:
//   speech-extractor-N.png  the program's icon, one file per size a desktop
//                           asks for, up to 256
//   speech-extractor.ico    the same sizes in one Windows icon file
//   button-normal.ico, button-grey.ico, button-bright.ico
//                           the button's three images for the Win32 window,
//                           each at the sizes common DPI settings ask for
// The .ico files under ui/win32/res/ are these, committed.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "uArtwork.h"

namespace {

void PutLE(QByteArray& Out, quint32 Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        Out.append(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

QByteArray Png(const QImage& Image)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return Bytes;
}

// An icon image as a device-independent bitmap: a BITMAPINFOHEADER whose
// height counts the colour rows and the mask rows, the 32-bit BGRA rows
// bottom up with straight (not premultiplied) alpha, then the 1-bit AND
// mask, each row padded to 4 bytes, set where the picture is transparent.
QByteArray Dib(const QImage& Source)
{
    const QImage Image = Source.convertToFormat(QImage::Format_ARGB32);
    const int Size = Image.width();
    const int MaskStride = ((Size + 31) / 32) * 4;
    QByteArray Out;
    PutLE(Out, 40, 4);          // biSize
    PutLE(Out, Size, 4);        // biWidth
    PutLE(Out, 2 * Size, 4);    // biHeight: colour and mask
    PutLE(Out, 1, 2);           // biPlanes
    PutLE(Out, 32, 2);          // biBitCount
    PutLE(Out, 0, 4);           // biCompression: BI_RGB
    PutLE(Out, Size * Size * 4 + MaskStride * Size, 4);
    PutLE(Out, 0, 4);           // biXPelsPerMeter
    PutLE(Out, 0, 4);           // biYPelsPerMeter
    PutLE(Out, 0, 4);           // biClrUsed
    PutLE(Out, 0, 4);           // biClrImportant
    for (int Y = Size - 1; Y >= 0; --Y)
        for (int X = 0; X < Size; ++X) {
            const QRgb Pixel = Image.pixel(X, Y);
            Out.append(static_cast<char>(qBlue(Pixel)));
            Out.append(static_cast<char>(qGreen(Pixel)));
            Out.append(static_cast<char>(qRed(Pixel)));
            Out.append(static_cast<char>(qAlpha(Pixel)));
        }
    for (int Y = Size - 1; Y >= 0; --Y) {
        QByteArray Row(MaskStride, '\0');
        for (int X = 0; X < Size; ++X)
            if (qAlpha(Image.pixel(X, Y)) == 0)
                Row[X / 8] = static_cast<char>(Row[X / 8] | (0x80 >> (X % 8)));
        Out.append(Row);
    }
    return Out;
}

// ICONDIR (6 bytes), one ICONDIRENTRY (16 bytes) per image, then the
// images. Sizes above 48 are stored as PNG, which keeps the file small;
// the smaller ones as bitmaps, which every system reads.
QByteArray Ico(TArtworkTone Tone, std::initializer_list<int> Sizes)
{
    QList<QByteArray> Images;
    for (int Size : Sizes) {
        const QImage Image = DrawFolderArrow(Size, Tone);
        Images << (Size > 48 ? Png(Image) : Dib(Image));
    }
    QByteArray Out;
    PutLE(Out, 0, 2); // reserved
    PutLE(Out, 1, 2); // type: icon
    PutLE(Out, static_cast<quint32>(Images.size()), 2);
    quint32 Offset = 6 + 16 * static_cast<quint32>(Images.size());
    qsizetype I = 0;
    for (int Size : Sizes) {
        PutLE(Out, Size >= 256 ? 0 : Size, 1); // width, 0 meaning 256
        PutLE(Out, Size >= 256 ? 0 : Size, 1); // height
        PutLE(Out, 0, 1);                      // no palette
        PutLE(Out, 0, 1);                      // reserved
        PutLE(Out, 1, 2);                      // colour planes
        PutLE(Out, 32, 2);                     // bits per pixel
        PutLE(Out, static_cast<quint32>(Images[I].size()), 4);
        PutLE(Out, Offset, 4);
        Offset += static_cast<quint32>(Images[I].size());
        ++I;
    }
    for (const QByteArray& Image : Images)
        Out.append(Image);
    return Out;
}

bool Save(const QDir& Out, const QString& Name, const QByteArray& Bytes)
{
    QFile File(Out.filePath(Name));
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_icons OUTDIR\n", stderr);
        return 2;
    }
    const QDir Out(QString::fromLocal8Bit(argv[1]));
    bool Ok = true;
    for (int Size : HicolorIconSizes)
        Ok = Ok && Save(Out, QStringLiteral("speech-extractor-%1.png").arg(Size), Png(DrawFolderArrow(Size)));
    Ok = Ok && Save(Out, QStringLiteral("speech-extractor.ico"), Ico(TArtworkTone::Normal, {16, 24, 32, 48, 128}));
    // The button's 32 pixels at 96, 120, 144 and 192 DPI.
    const auto ButtonSizes = {32, 40, 48, 64};
    Ok = Ok && Save(Out, QStringLiteral("button-normal.ico"), Ico(TArtworkTone::Normal, ButtonSizes));
    Ok = Ok && Save(Out, QStringLiteral("button-grey.ico"), Ico(TArtworkTone::Grey, ButtonSizes));
    Ok = Ok && Save(Out, QStringLiteral("button-bright.ico"), Ico(TArtworkTone::Bright, ButtonSizes));
    return Ok ? 0 : 1;
}
