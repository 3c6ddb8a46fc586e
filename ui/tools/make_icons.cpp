// make_icons OUTDIR: writes the program's icon as PNG files, one per size
// (speech-extractor-16.png …), and as one Windows icon file holding every
// size (speech-extractor.ico, PNG-compressed entries).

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

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_icons OUTDIR\n", stderr);
        return 2;
    }
    const QDir Out(QString::fromLocal8Bit(argv[1]));
    QList<QByteArray> Pngs;
    for (int Size : ProgramIconSizes) {
        QByteArray Png;
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        if (!DrawFolderArrow(Size).save(&Buffer, "PNG"))
            return 1;
        QFile File(Out.filePath(QStringLiteral("speech-extractor-%1.png").arg(Size)));
        if (!File.open(QIODevice::WriteOnly) || File.write(Png) != Png.size())
            return 1;
        Pngs << Png;
    }

    // ICONDIR (6 bytes), one ICONDIRENTRY (16 bytes) per image, then the images.
    QByteArray Ico;
    PutLE(Ico, 0, 2); // reserved
    PutLE(Ico, 1, 2); // type: icon
    PutLE(Ico, static_cast<quint32>(Pngs.size()), 2);
    quint32 Offset = 6 + 16 * static_cast<quint32>(Pngs.size());
    for (qsizetype I = 0; I < Pngs.size(); ++I) {
        const int Size = ProgramIconSizes[I];
        PutLE(Ico, Size >= 256 ? 0 : Size, 1); // width, 0 meaning 256
        PutLE(Ico, Size >= 256 ? 0 : Size, 1); // height
        PutLE(Ico, 0, 1);                      // no palette
        PutLE(Ico, 0, 1);                      // reserved
        PutLE(Ico, 1, 2);                      // colour planes
        PutLE(Ico, 32, 2);                     // bits per pixel
        PutLE(Ico, static_cast<quint32>(Pngs[I].size()), 4);
        PutLE(Ico, Offset, 4);
        Offset += static_cast<quint32>(Pngs[I].size());
    }
    for (const QByteArray& Png : Pngs)
        Ico.append(Png);
    QFile File(Out.filePath(QStringLiteral("speech-extractor.ico")));
    return File.open(QIODevice::WriteOnly) && File.write(Ico) == Ico.size() ? 0 : 1;
}
