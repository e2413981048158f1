// Writes a one-page PDF of Japanese text in Noto Sans JP (embedded subset) to
// the path given as the only argument: the fixture of the window's PDF probe.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, rgb } from 'pdf-lib';

const require = createRequire(import.meta.url);
const fontPath = require.resolve('@expo-google-fonts/noto-sans-jp/400Regular/NotoSansJP_400Regular.ttf');
const pdf = await PDFDocument.create();
pdf.registerFontkit(fontkit);
const font = await pdf.embedFont(readFileSync(fontPath), { subset: true });
const page = pdf.addPage([595.28, 841.89]);
page.drawText('安全書類 作業員名簿', { x: 60, y: 740, size: 40, font, color: rgb(0, 0, 0) });
page.drawText('新規入場者教育記録・施工体制台帳', { x: 60, y: 660, size: 26, font, color: rgb(0, 0, 0) });
writeFileSync(process.argv[2], await pdf.save());
