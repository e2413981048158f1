// Bilingual labels: reference translations printed under stock Japanese
// phrases, and the note that the Japanese text prevails.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { drawTextAt } from './draw';
import { PHRASE_TABLE } from './phrase_table';
import { fitText, wrapText, type MeasuringFont } from './text_fit';

export type TranslationLanguage = 'en' | 'vi';

export const TRANSLATION_LANGUAGES: readonly { code: TranslationLanguage; label: string }[] = [
  { code: 'en', label: 'English（英語）' },
  { code: 'vi', label: 'Tiếng Việt（ベトナム語）' },
];

const TRANSLATION_NOTE_JA = '※対訳は参考訳です。原文（日本語）が正となります。';

const TRANSLATION_NOTE: Readonly<Record<TranslationLanguage, string>> = {
  en: 'Translations are for reference only; the original Japanese text prevails.',
  vi: 'Bản dịch chỉ mang tính tham khảo; bản gốc tiếng Nhật là bản có giá trị chính thức.',
};

let dictionary: Map<string, Readonly<Record<TranslationLanguage, string>>> | null = null;

function phraseDictionary(): Map<string, Readonly<Record<TranslationLanguage, string>>> {
  if (!dictionary) {
    dictionary = new Map(PHRASE_TABLE.map((p) => [p.ja, { en: p.en.normalize('NFC'), vi: p.vi.normalize('NFC') }]));
  }
  return dictionary;
}

/** The translation of a stock phrase (exact match only); nothing for any other text or language. */
export function lookupTranslation(phrase: string, language: string): string | undefined {
  if (language !== 'en' && language !== 'vi') return undefined;
  return phraseDictionary().get(phrase)?.[language];
}

/**
 * A translation wrapped between words: words are added while the line fits,
 * a word too long for a line of its own is broken between characters, and
 * more lines than the maximum end in a fitted last line with "…".
 */
export function wrapWords(text: string, font: MeasuringFont, size: number, maxWidth: number, maxLines = 2): string[] {
  const words = text.split(' ');
  const lines: string[] = [];
  let line = '';
  const fits = (t: string) => font.widthOfTextAtSize(t, size) <= maxWidth;
  for (const word of words) {
    const candidate = line === '' ? word : `${line} ${word}`;
    if (fits(candidate)) {
      line = candidate;
      continue;
    }
    if (line !== '') lines.push(line);
    if (fits(word)) {
      line = word;
      continue;
    }
    const pieces = wrapText(word, font, size, maxWidth, 99);
    lines.push(...pieces.slice(0, -1));
    line = pieces[pieces.length - 1] ?? '';
  }
  if (line !== '') lines.push(line);
  const limit = Math.max(1, maxLines);
  if (lines.length <= limit) return lines;
  const head = lines.slice(0, limit - 1);
  head.push(fitText(lines.slice(limit - 1).join(' '), font, size, maxWidth));
  return head;
}

const NOTE_GREY = rgb(0.35, 0.35, 0.35);

/** The note under a translated form: Japanese first, then the language's note fitted up to the right edge. */
export function drawTranslationNote(page: PDFPage, jaFont: PDFFont, latinFont: PDFFont, language: TranslationLanguage, rightEdge: number): void {
  const y = 30;
  const size = 6.5;
  drawTextAt(page, TRANSLATION_NOTE_JA, 40, y, jaFont, size, NOTE_GREY);
  const x = 40 + jaFont.widthOfTextAtSize(TRANSLATION_NOTE_JA, size) + 4;
  drawTextAt(page, fitText(TRANSLATION_NOTE[language], latinFont, size, rightEdge - x), x, y, latinFont, size, NOTE_GREY);
}
