# Site-photo fixtures and checks with PIL, independent of our PDF code.
#   make DIR: eight JPEGs, one per Exif orientation 1-8, of four coloured quadrants
#   check PDF DIR: renders the photo pages and compares each slot with the
#   picture turned by ImageOps.exif_transpose; prints the mismatches as JSON.
import io, json, subprocess, sys
from PIL import Image, ImageOps

COLOURS = [(220, 30, 30), (30, 200, 30), (30, 30, 220), (230, 220, 30)]
W, H = 160, 100
POINTS = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]


def quadrants():
    im = Image.new('RGB', (W, H))
    for i, c in enumerate(COLOURS):
        x0, y0 = (i % 2) * W // 2, (i // 2) * H // 2
        im.paste(c, (x0, y0, x0 + W // 2, y0 + H // 2))
    return im


def make(folder):
    for o in range(1, 9):
        exif = Image.Exif()
        exif[0x0112] = o
        quadrants().save(f'{folder}/o{o}.jpg', quality=95, exif=exif)


def close(a, b):
    return all(abs(x - y) < 60 for x, y in zip(a, b))


def check(pdf, folder):
    dpi = 72
    png_pages = []
    for page in range(1, 5):
        out = subprocess.run(['pdftoppm', '-png', '-r', str(dpi), '-f', str(page), '-l', str(page), pdf], capture_output=True, check=True).stdout
        png_pages.append(Image.open(io.BytesIO(out)).convert('RGB'))
    bad = []
    for o in range(1, 9):
        expected = ImageOps.exif_transpose(Image.open(f'{folder}/o{o}.jpg')).convert('RGB')
        w, h = expected.size
        scale = min(515.28 / w, 280 / h)
        bw, bh = w * scale, h * scale
        bottom = 455 if (o - 1) % 2 == 0 else 95
        x, y = 40 + (515.28 - bw) / 2, bottom + (280 - bh) / 2
        page = png_pages[(o - 1) // 2]
        for rx, ry in POINTS:
            got = page.getpixel((int(x + rx * bw), int(841.89 - (y + bh) + ry * bh)))
            want = expected.getpixel((int(rx * w), int(ry * h)))
            if not close(got, want):
                bad.append({'orientation': o, 'point': [rx, ry], 'got': got, 'want': want})
    print(json.dumps(bad))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        check(sys.argv[2], sys.argv[3])
