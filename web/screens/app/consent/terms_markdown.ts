// The small Markdown subset the terms of use are written in, and the helpers
// of the consent screen.

type TermsBlockKind = 'h1' | 'h2' | 'h3' | 'hr' | 'quote' | 'li' | 'p';

export interface TermsBlock {
  kind: TermsBlockKind;
  text: string;
  /** List items only: "1." for a numbered item, "・" for a bullet. */
  marker?: string;
  /** List items only: indented under another item. */
  nested?: boolean;
}

export interface TextRun {
  text: string;
  bold: boolean;
}

export function parseTermsMarkdown(text: string): TermsBlock[] {
  const blocks: TermsBlock[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.replace(/`/g, '');
    if (line.trim() === '') continue;
    if (/^\s*-{3,}\s*$/.test(line)) {
      blocks.push({ kind: 'hr', text: '' });
      continue;
    }
    const heading = /^(#{1,4})\s+(.*)$/.exec(line);
    if (heading) {
      const level = heading[1].length;
      blocks.push({ kind: level === 1 ? 'h1' : level === 2 ? 'h2' : 'h3', text: heading[2] });
      continue;
    }
    const quote = /^>\s?(.*)$/.exec(line);
    if (quote) {
      blocks.push({ kind: 'quote', text: quote[1] });
      continue;
    }
    const item = /^(\s*)([-*]|\d+\.)\s+(.*)$/.exec(line);
    if (item) {
      blocks.push({ kind: 'li', text: item[3], marker: /^\d/.test(item[2]) ? item[2] : '・', nested: item[1] !== '' });
      continue;
    }
    blocks.push({ kind: 'p', text: line });
  }
  return blocks;
}

/** Pieces between "**" marks alternate plain and bold; an unpaired mark makes the rest bold. */
export function splitBold(line: string): TextRun[] {
  return line
    .split('**')
    .map((text, i) => ({ text, bold: i % 2 === 1 }))
    .filter((run) => run.text !== '');
}

/** True when the text fits, or the end is within `slack` pixels of the visible bottom. */
export function isScrolledToEnd(scrollTop: number, clientHeight: number, scrollHeight: number, slack = 4): boolean {
  return scrollHeight <= clientHeight + slack || scrollTop + clientHeight >= scrollHeight - slack;
}

export function termsVersionLabel(digest: string): string {
  return digest.slice(0, 12).toLowerCase();
}

/** "2025-04-01T09:05:00+09:00" → "2025年4月1日 09:05"; other texts unchanged. */
export function formatAgreedAt(stamp: string | null | undefined): string {
  if (!stamp) return '';
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(stamp);
  if (!m) return stamp;
  return `${m[1]}年${Number(m[2])}月${Number(m[3])}日 ${m[4]}:${m[5]}`;
}
