// Reading generated PDFs back with independent tools (poppler, qpdf), never our own code.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export function writeTemp(bytes: Uint8Array, name = 'out.pdf'): string {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-pdf-'));
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

function run(cmd: string, args: string[]): string {
  return execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

export interface PdfInfo {
  pages: number;
  /** Width × height of every page, in points. */
  sizes: [number, number][];
}

export function pdfInfo(path: string): PdfInfo {
  const out = run('pdfinfo', ['-f', '1', '-l', '9999', path]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)?.[1] ?? 0);
  const sizes: [number, number][] = [];
  for (const m of out.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)/gm)) sizes.push([Number(m[1]), Number(m[2])]);
  return { pages, sizes };
}

export function qpdfCheck(path: string): string {
  return run('qpdf', ['--check', path]);
}

export interface FontLine {
  name: string;
  type: string;
  encoding: string;
  emb: string;
  sub: string;
  uni: string;
}

export function pdfFonts(path: string): FontLine[] {
  const lines = run('pdffonts', [path])
    .split('\n')
    .slice(2)
    .filter((l) => l.trim() !== '');
  return lines.map((l) => {
    const cols = l.trim().split(/\s+/);
    // name type... encoding emb sub uni object ID
    const n = cols.length;
    return { name: cols[0], type: cols.slice(1, n - 6).join(' '), encoding: cols[n - 6], emb: cols[n - 5], sub: cols[n - 4], uni: cols[n - 3] };
  });
}

export interface Word {
  page: number;
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
  /** Page height, to turn top-down coordinates into PDF ones. */
  pageHeight: number;
}

function unescape(s: string): string {
  return s
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, '&');
}

/** Every word with its box, in PDF coordinates (origin bottom left). */
export function pdfWords(path: string): Word[] {
  const html = run('pdftotext', ['-bbox', path, '-']);
  const words: Word[] = [];
  let page = 0;
  let height = 0;
  for (const line of html.split('\n')) {
    const p = /<page width="([\d.]+)" height="([\d.]+)">/.exec(line);
    if (p) {
      page += 1;
      height = Number(p[2]);
      continue;
    }
    const w = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)<\/word>/.exec(line);
    if (w) {
      words.push({
        page,
        text: unescape(w[5]),
        xMin: Number(w[1]),
        xMax: Number(w[3]),
        yMin: height - Number(w[4]),
        yMax: height - Number(w[2]),
        pageHeight: height,
      });
    }
  }
  return words;
}

export function pdfText(path: string, layout = false): string {
  return run('pdftotext', [...(layout ? ['-layout'] : []), path, '-']);
}

/** Renders every page (or the pages `first`–`last`) to PNG in the build's test-output folder (kept for people to look at). */
export function renderPages(path: string, name: string, dpi = 60, range?: [number, number]): string[] {
  const dir = resolve('build/test-output/pdf');
  mkdirSync(dir, { recursive: true });
  const prefix = join(dir, name);
  run('pdftoppm', ['-png', '-r', String(dpi), ...(range ? ['-f', String(range[0]), '-l', String(range[1])] : []), path, prefix]);
  return run('ls', [dir])
    .split('\n')
    .filter((f) => f.startsWith(`${name}-`) && f.endsWith('.png'));
}
