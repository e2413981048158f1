// Drawing a site sign: one, two or four panels of a sign or board, or a row of
// responsible-person stickers, each in its own document with the Bold face.
// Every text is fitted to its box; a text that cannot fit refuses the whole
// sign before any byte is written.
import type { PDFFont, PDFPage } from 'pdf-lib';
import { createSignDocument } from './pdf_base';
import { drawPictogram, isPictogram } from './sign_pictograms';
import {
  SIGN_CATEGORIES,
  SIGN_COLOURS,
  signFieldValues,
  stickerKindLines,
  validateSignDraft,
  WHITE,
  type PrimeContact,
  type SignDraft,
  type SignIcon,
  type SignOrientation,
  type SignPaper,
  type SignTemplate,
  type StickerSize,
} from './sign_templates';
import { colour, drawBoardTable, drawCutMarks, drawSignText, drawVerticalText, INK, type BoardRow, type Box } from './sign_text';

export const MM = 72 / 25.4;

export const SCAFFOLD_LOAD_BASIS = [
  '労働安全衛生規則 第562条（第1項・第3項）',
  '構造・材料に応じて作業床の最大積載荷重を定め、超えて積載せず、労働者に周知する。',
];
export const BLANK_VALUE = '____________';
export const ROAD_NOTE = '発注者の仕様・設置基準を優先してください。';
export const PERMIT_REDUCED_NOTE = '縮小見本：25cm×35cm以上の掲示寸法を満たしません。';
export const PERMIT_INSTRUCTION_NOTE = '設計者・工事監理者には建築士の別と事務所名・種別を併記してください。';
export const PERMIT_CONFIRMATION_DEFAULT = '　年　月　日　第　　　　号';

export interface SignFonts {
  bold: PDFFont;
  regular: PDFFont;
}

/** Width and height of the page in points: portrait has the short side across. */
export function signPageSize(paper: SignPaper, orientation: SignOrientation): [number, number] {
  const [short, long] = paper === 'A3' ? [841.89, 1190.55] : [595.28, 841.89];
  return orientation === 'portrait' ? [short, long] : [long, short];
}

const STICKER_MM: Readonly<Record<StickerSize, [number, number]>> = {
  small: [48, 125],
  medium: [58, 150],
  large: [60, 165],
};

/** The stickers that fit across the page (at most five), the row centred both ways. */
export function stickerPanels(pageWidth: number, pageHeight: number, size: StickerSize): Box[] {
  const [wmm, hmm] = STICKER_MM[size];
  const width = wmm * MM;
  const height = hmm * MM;
  const gap = 4 * MM;
  const count = Math.max(0, Math.min(5, Math.floor((pageWidth - 21 * MM + gap) / (width + gap))));
  const rowWidth = count * width + (count - 1) * gap;
  const x0 = (pageWidth - rowWidth) / 2;
  const y = (pageHeight - height) / 2;
  return Array.from({ length: count }, (_, i) => ({ x: x0 + i * (width + gap), y, width, height }));
}

/** One, two (one above the other) or four (2 × 2) panels, filled row by row from the top left. */
export function signPanels(pageWidth: number, pageHeight: number, copies: number): Box[] {
  const margin = 13 * MM;
  const gap = 7 * MM;
  const cols = copies === 4 ? 2 : 1;
  const rows = copies === 1 ? 1 : 2;
  const width = (pageWidth - 2 * margin - (cols - 1) * gap) / cols;
  const height = (pageHeight - 2 * margin - (rows - 1) * gap) / rows;
  const out: Box[] = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) out.push({ x: margin + c * (width + gap), y: pageHeight - margin - (r + 1) * height - r * gap, width, height });
  }
  return out;
}

function bandLabel(label: string): string {
  return label.replace('（任意）', '');
}

/** The field's value, or the writing line when it is blank. */
function shown(value: string | undefined): string {
  return value === undefined || value.trim() === '' ? BLANK_VALUE : value;
}

function drawArrow(page: PDFPage, box: Box, direction: SignDraft['direction'], color: ReturnType<typeof colour>): void {
  const outline: [number, number][] = [
    [0, 0.33],
    [0.58, 0.33],
    [0.58, 0],
    [1, 0.5],
    [0.58, 1],
    [0.58, 0.67],
    [0, 0.67],
  ];
  const points = outline.map(([u, v]) => {
    switch (direction) {
      case 'left':
        return [(1 - u) * box.width, v * box.height];
      case 'up':
        return [v * box.width, u * box.height];
      case 'down':
        return [v * box.width, (1 - u) * box.height];
      default:
        return [u * box.width, v * box.height];
    }
  });
  // The path is drawn in y-down coordinates from the box's top left.
  const path = points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${x} ${box.height - y}`).join(' ') + ' Z';
  page.drawSvgPath(path, { x: box.x, y: box.y + box.height, color });
}

function drawSignIcon(page: PDFPage, t: SignTemplate, icon: SignIcon, cx: number, cy: number, p: number): void {
  const category = SIGN_CATEGORIES[t.category];
  page.drawCircle({ x: cx, y: cy, size: p / 2, color: colour(WHITE) });
  const side = 0.62 * p;
  const x = cx - side / 2;
  const y = cy - side / 2;
  const pictogramColour = t.category === 'caution' ? INK : colour(category.colour);
  const shown = t.id === 'suspended_load' && icon === 'crane' ? 'suspended' : icon;
  if (t.category === 'prohibit' && (shown === 'stop' || shown === 'crane' || shown === 'suspended')) {
    const ring = 0.075 * side;
    const red = colour(category.colour);
    if (shown !== 'stop') {
      const inner = 0.66 * side;
      drawPictogram(page, shown, cx - inner / 2, cy - inner / 2, inner, pictogramColour);
    }
    page.drawCircle({ x: cx, y: cy, size: side / 2 - ring / 2, borderColor: red, borderWidth: ring });
    const d = (side / 2 - ring) * Math.SQRT1_2;
    page.drawLine({ start: { x: cx - d, y: cy + d }, end: { x: cx + d, y: cy - d }, thickness: 0.085 * side, color: red });
    return;
  }
  if (!isPictogram(shown)) return;
  drawPictogram(page, shown, x, y, side, pictogramColour);
  if (t.category === 'prohibit' && (shown === 'smoking' || shown === 'flame')) {
    page.drawLine({ start: { x, y }, end: { x: x + side, y: y + side }, thickness: 0.08 * side, color: colour(category.colour) });
  }
}

/** A prohibition, caution, instruction, safety, fire or information sign in its panel. */
export function drawGeneralSign(page: PDFPage, box: Box, draft: SignDraft, t: SignTemplate, values: Record<string, string>, fonts: SignFonts): void {
  const { x, y, width: w, height: h } = box;
  const category = SIGN_CATEGORIES[t.category];
  const main = colour(category.colour);
  const u = 0.055 * Math.min(w, h);
  page.drawRectangle({ x, y, width: w, height: h, color: colour(WHITE), borderColor: main, borderWidth: 1 });
  const hasFields = t.fields.length > 0;
  const d = h * (hasFields ? 0.24 : t.id === 'safe_route' ? 0.36 : 0.47);
  const bandY = y + h - d;
  page.drawRectangle({ x, y: bandY, width: w, height: d, color: main });
  if (t.category === 'caution') page.drawRectangle({ x, y: bandY, width: w, height: Math.max(3, 0.035 * d), color: INK });

  let titleLeft = x + u;
  if (draft.icon !== 'none' && draft.icon !== 'arrow') {
    const p = Math.min(d - 2 * u, 0.16 * w);
    if (p > 0) {
      drawSignIcon(page, t, draft.icon, x + u + p / 2, bandY + d / 2, p);
      titleLeft = x + u + p + u;
    }
  }
  drawSignText(
    page,
    draft.title,
    { x: titleLeft, y: bandY + u, width: x + w - u - titleLeft, height: d - 2 * u },
    fonts.bold,
    Math.min(100, 0.11 * w, 0.5 * d),
    colour(category.ink),
    'center',
    2,
    Math.min(16, 0.04 * w),
  );

  // The body area below the band, from the top down.
  const area: Box = { x: x + u, y: y + u, width: w - 2 * u, height: h - d - 2 * u };
  let top = area.y + area.height;
  if (draft.subtitle.trim() !== '') {
    const slice = Math.min(0.15 * area.height, 0.06 * w);
    drawSignText(page, draft.subtitle, { x: area.x, y: top - slice, width: area.width, height: slice }, fonts.bold, Math.min(26, slice / 2), INK);
    top -= slice;
  }
  let bottom = area.y;
  if (t.id === 'scaffold_load') {
    const lawH = Math.max(25, 0.08 * h);
    drawSignText(
      page,
      SCAFFOLD_LOAD_BASIS.join('\n'),
      { x: area.x, y: bottom, width: area.width, height: lawH },
      fonts.regular,
      Math.min(11, 0.016 * w),
      INK,
      'left',
      4,
      4,
    );
    bottom += lawH;
  }
  const arrow = t.id === 'safe_route' && draft.icon === 'arrow';
  const bodyText = draft.body.join('\n');
  if (hasFields || arrow) {
    if (draft.body.length > 0) {
      const slice = Math.min(0.25 * (top - bottom), 0.15 * h);
      drawSignText(page, bodyText, { x: area.x, y: bottom, width: area.width, height: slice }, fonts.bold, Math.min(22, slice / 2), INK, 'center', 12, 5);
      bottom += slice;
    }
    if (hasFields) drawFieldRows(page, { x: area.x, y: bottom, width: area.width, height: top - bottom }, t, values, fonts, main);
    else {
      const free = top - bottom;
      const S = Math.max(10, free - u);
      const vertical = draft.direction === 'up' || draft.direction === 'down';
      const aw = Math.min(0.78 * area.width, vertical ? 0.65 * S : 2.1 * S);
      drawArrow(page, { x: area.x + (area.width - aw) / 2, y: bottom + (free - S) / 2, width: aw, height: S }, draft.direction, main);
    }
  } else if (draft.body.length > 0) {
    drawSignText(page, bodyText, { x: area.x, y: bottom, width: area.width, height: top - bottom }, fonts.bold, Math.min(38, 0.047 * w), INK, 'center', 12);
  }
}

function drawFieldRows(
  page: PDFPage,
  box: Box,
  t: SignTemplate,
  values: Record<string, string>,
  fonts: SignFonts,
  lineColour: ReturnType<typeof colour>,
): void {
  const rows = t.fields.filter((f) => f.input !== 'toggle');
  const rowH = box.height / rows.length;
  const labelW = (t.id === 'scaffold_load' ? 0.43 : 0.23) * box.width;
  const pad = 0.02 * box.width;
  rows.forEach((f, i) => {
    const rowY = box.y + box.height - (i + 1) * rowH;
    drawSignText(page, bandLabel(f.label), { x: box.x, y: rowY, width: labelW - pad, height: rowH }, fonts.bold, Math.min(22, 0.42 * rowH), INK, 'left', 2, 5);
    const value = shown(values[f.key]) + (f.unit ? ` ${f.unit}` : '');
    drawSignText(
      page,
      value,
      { x: box.x + labelW, y: rowY, width: box.width - labelW, height: rowH },
      fonts.bold,
      Math.min(30, 0.54 * rowH),
      INK,
      'left',
      2,
      5,
    );
    if (i < rows.length - 1) page.drawLine({ start: { x: box.x, y: rowY }, end: { x: box.x + box.width, y: rowY }, thickness: 0.3, color: lineColour });
  });
}

/** One responsible-person sticker: title and kind written vertically above, deputy (副) and primary (正) below. */
export function drawSticker(page: PDFPage, box: Box, title: string, kind: string, deputy: string, primary: string, fonts: SignFonts): void {
  const { x, y, width: w, height: h } = box;
  const o = 0.065 * w;
  page.drawRectangle({ x, y, width: w, height: h, color: colour(SIGN_COLOURS.yellow), borderColor: INK, borderWidth: 2.5 });
  const upperY = y + 0.53 * h;
  const upperH = 0.42 * h;
  drawVerticalText(page, title, { x, y: upperY, width: 0.4 * w, height: upperH }, fonts.bold, 0.28 * w, INK);
  const kindBox: Box = { x: x + 0.53 * w, y: upperY, width: 0.4 * w, height: upperH };
  page.drawRectangle({ ...kindBox, borderColor: INK, borderWidth: 1.3 });
  drawVerticalText(page, kind, { x: kindBox.x, y: kindBox.y + o / 2, width: kindBox.width, height: kindBox.height - o }, fonts.bold, 0.19 * w, INK);
  const lowerW = w / 2 - 1.5 * o;
  const lowerH = 0.45 * h;
  const strip = 0.07 * h;
  const marks: [string, string, number][] = [
    ['副', deputy, x + o],
    ['正', primary, x + w / 2 + 0.5 * o],
  ];
  for (const [mark, name, bx] of marks) {
    const by = y + o;
    page.drawRectangle({ x: bx, y: by, width: lowerW, height: lowerH, borderColor: INK, borderWidth: 1.3 });
    const stripY = by + lowerH - strip;
    page.drawLine({ start: { x: bx, y: stripY }, end: { x: bx + lowerW, y: stripY }, thickness: 1.3, color: INK });
    const markSize = 0.6 * strip;
    const mw = fonts.bold.widthOfTextAtSize(mark, markSize);
    page.drawText(mark, { x: bx + (lowerW - mw) / 2, y: stripY + strip / 2 - 0.38 * markSize, size: markSize, font: fonts.bold, color: INK });
    drawVerticalText(page, name, { x: bx, y: by + o / 2, width: lowerW, height: lowerH - strip - o }, fonts.bold, 0.14 * w, INK);
  }
  drawCutMarks(page, box);
}

function boardRowsBlank(lines: string[]): string[] {
  return lines.map((l) => shown(l));
}

/** The works notice for neighbours. */
export function drawConstructionNotice(page: PDFPage, box: Box, draft: SignDraft, values: Record<string, string>, fonts: SignFonts): void {
  const { x, y, width: w, height: h } = box;
  const navy = colour(SIGN_COLOURS.navy);
  const a = 0.035 * w;
  const at = (f: number) => y + f * h;
  page.drawRectangle({ x, y, width: w, height: h, color: colour(WHITE), borderColor: navy, borderWidth: 0.9 });
  page.drawRectangle({ x, y: at(0.86), width: w, height: 0.14 * h, color: navy });
  let titleLeft = x + a;
  if (draft.icon !== 'none') {
    const r = Math.min(0.043 * h, 0.047 * w);
    const cx = x + a + r;
    const cy = at(0.93);
    page.drawCircle({ x: cx, y: cy, size: r, color: colour(WHITE) });
    drawPictogram(page, 'info', cx - 0.62 * r, cy - 0.62 * r, 1.24 * r, navy);
    titleLeft = cx + r + a;
  }
  drawSignText(page, draft.title, { x: titleLeft, y: at(0.88), width: x + w - a - titleLeft, height: 0.1 * h }, fonts.bold, 0.06 * h, colour(WHITE));
  const inner = { x: x + a, width: w - 2 * a };
  const hasText = draft.subtitle.trim() !== '' || draft.body.length > 0;
  const message = values.message ?? '';
  if (message.trim() !== '') drawSignText(page, message, { ...inner, y: at(hasText ? 0.765 : 0.77), height: 0.075 * h }, fonts.bold, 0.026 * h, INK);
  if (hasText) {
    const text = [draft.subtitle, ...draft.body].filter((l) => l.trim() !== '').join('\n');
    drawSignText(page, text, { ...inner, y: at(0.695), height: 0.07 * h }, fonts.bold, 0.023 * h, INK, 'center', 8);
  }
  const rows: BoardRow[] = [
    { label: '工事名称', lines: [shown(values.project_name)] },
    { label: '工事場所', lines: [shown(values.site_address)] },
    { label: '工事期間', lines: [shown(values.period)] },
    { label: '作業時間', lines: [shown(values.hours)] },
    { label: '休工日', lines: [shown(values.holidays)] },
    { label: '建築主（発注者）', lines: [shown(values.client_name)] },
  ];
  const designer = values.designer ?? '';
  if (!(designer.trim() === '' && values.hide_designer === '1')) {
    rows.push({ label: '設計者・工事監理者', lines: designer.trim() === '' ? [BLANK_VALUE, BLANK_VALUE] : designer.split('\n'), units: 2 });
  }
  rows.push({ label: '施工者', lines: [shown(values.prime_contractor), shown(values.contractor_address), `電話 ${shown(values.contractor_phone)}`], units: 3 });
  rows.push({ label: '現場責任者', lines: [shown(values.site_agent)] });
  const tableSize = drawBoardTable(page, { ...inner, y: at(0.19), height: (hasText ? 0.5 : 0.56) * h }, rows, fonts.bold, navy);
  page.drawLine({ start: { x: x + a, y: at(0.17) }, end: { x: x + w - a, y: at(0.17) }, thickness: 0.9, color: navy });
  const labelW = 0.22 * inner.width;
  const contactMax = Math.max(1.5 * tableSize, 0.055 * h);
  drawSignText(
    page,
    'お問い合わせ',
    { x: inner.x, y: at(0.065), width: labelW, height: 0.075 * h },
    fonts.bold,
    Math.min(contactMax, 0.03 * h),
    navy,
    'left',
    1,
  );
  const contactBox: Box = { x: inner.x + labelW, y: at(0.065), width: inner.width - labelW, height: 0.075 * h };
  const contact = values.contact ?? '';
  if (contact.trim() === '') {
    page.drawLine({
      start: { x: contactBox.x, y: contactBox.y + 0.2 * contactBox.height },
      end: { x: contactBox.x + contactBox.width, y: contactBox.y + 0.2 * contactBox.height },
      thickness: 1,
      color: INK,
    });
  } else {
    drawSignText(page, contact, contactBox, fonts.bold, contactMax, INK, 'center', 1);
  }
  const emergency = values.emergency_contact ?? '';
  if (emergency.trim() !== '') drawSignText(page, `夜間・緊急 ${emergency}`, { ...inner, y: at(0.018), height: 0.042 * h }, fonts.bold, 0.025 * h, INK);
}

/** The road and civil works board: blue band, headline, works, period and hours, and who to ask. */
export function drawRoadWorkBoard(page: PDFPage, box: Box, draft: SignDraft, t: SignTemplate, values: Record<string, string>, fonts: SignFonts): void {
  const { x, y, width: w, height: h } = box;
  const blue = colour(SIGN_COLOURS.roadBlue);
  const a = 0.04 * w;
  const at = (f: number) => y + f * h;
  const inner = { x: x + a, width: w - 2 * a };
  page.drawRectangle({ x, y, width: w, height: h, color: colour(WHITE), borderColor: INK, borderWidth: 1 });
  page.drawRectangle({ x, y: at(0.84), width: w, height: 0.16 * h, color: blue });
  drawSignText(page, shown(values.greeting), { ...inner, y: at(0.855), height: 0.13 * h }, fonts.bold, Math.min(0.072 * w, 0.07 * h), colour(WHITE));
  const headline = draft.title === t.title ? shown(values.project_name) : draft.title;
  drawSignText(page, headline, { ...inner, y: at(0.67), height: 0.14 * h }, fonts.bold, Math.min(0.09 * w, 0.095 * h), blue);
  const body = draft.body.length > 0 ? draft.body.join('\n') : '________________________';
  drawSignText(page, body, { ...inner, y: at(0.51), height: 0.14 * h }, fonts.bold, Math.min(0.055 * w, 0.06 * h), INK);
  drawSignText(page, shown(values.period), { ...inner, y: at(0.37), height: 0.1 * h }, fonts.bold, Math.min(0.05 * w, 0.05 * h), blue, 'center', 2);
  drawSignText(
    page,
    `作業時間 ${shown(values.hours)}`,
    { ...inner, y: at(0.3), height: 0.06 * h },
    fonts.bold,
    Math.min(0.045 * w, 0.04 * h),
    INK,
    'center',
    1,
  );
  drawBoardTable(
    page,
    { ...inner, y: at(0.047), height: 0.235 * h },
    [
      { label: '発注者', lines: [shown(values.client_name), `電話 ${shown(values.client_phone)}`], units: 2 },
      { label: '施工者', lines: [shown(values.prime_contractor), `電話 ${shown(values.contractor_phone)}`], units: 2 },
      { label: '工事場所', lines: [shown(values.site_address)] },
    ],
    fonts.bold,
    INK,
  );
  drawSignText(page, ROAD_NOTE, { ...inner, y: at(0.008), height: 0.035 * h }, fonts.bold, 10, INK, 'center', 1, 4);
}

function person(name: string | undefined, qualification: string | undefined): string {
  const parts = [name ?? '', qualification ?? ''].map((s) => s.trim()).filter((s) => s !== '');
  return parts.length === 0 ? BLANK_VALUE : parts.join(' ／ ');
}

/** The building-confirmation board: a framed table of the confirmation's particulars. */
export function drawBuildingPermitBoard(page: PDFPage, box: Box, draft: SignDraft, values: Record<string, string>, fonts: SignFonts): void {
  const { x, y, width: w, height: h } = box;
  const a = 0.04 * w;
  const at = (f: number) => y + f * h;
  const inner = { x: x + a, width: w - 2 * a };
  page.drawRectangle({ x, y, width: w, height: h, color: colour(WHITE), borderColor: INK, borderWidth: 1.1 });
  drawSignText(page, draft.title, { ...inner, y: at(0.88), height: 0.12 * h }, fonts.bold, 0.052 * h, INK);
  const confirmation = (values.confirmation ?? '').trim() === '' ? PERMIT_CONFIRMATION_DEFAULT : values.confirmation;
  const other = values.other ?? '';
  const rows: BoardRow[] = [
    { label: '確認年月日番号', lines: [confirmation] },
    { label: '確認済証交付者', lines: [shown(values.issuer)] },
    { label: '建築主又は築造主氏名', lines: [shown(values.building_owner)] },
    { label: '設計者氏名', lines: [person(values.designer_name, values.designer_class), shown(values.designer_office)], units: 2 },
    { label: '工事監理者氏名', lines: [person(values.supervisor_name, values.supervisor_class), shown(values.supervisor_office)], units: 2 },
    { label: '工事施工者氏名', lines: [shown(values.prime_contractor)] },
    { label: '工事現場管理者氏名', lines: [shown(values.site_agent)] },
    { label: '建築確認に係るその他の事項', lines: other.trim() === '' ? [BLANK_VALUE] : boardRowsBlank(other.split('\n')), units: 2 },
  ];
  drawBoardTable(page, { ...inner, y: at(0.055), height: 0.825 * h }, rows, fonts.bold, INK, true);
  const short = Math.min(w, h) / MM;
  const long = Math.max(w, h) / MM;
  const note = short < 250 || long < 350 ? PERMIT_REDUCED_NOTE : PERMIT_INSTRUCTION_NOTE;
  drawSignText(page, note, { ...inner, y: at(0.008), height: 0.042 * h }, fonts.bold, Math.min(12, 0.02 * h), INK, 'center', 1, 4);
}

/** The kind printed on sticker `index`: the lines of `kinds` in turn, none when it has no lines. */
export function stickerKind(kinds: string, index: number): string {
  const lines = stickerKindLines(kinds);
  return lines.length === 0 ? '' : lines[index % lines.length];
}

/** The sign as PDF bytes; refused with the validation or fitting message, nothing written. */
export async function renderSignPdf(draft: SignDraft, project: Parameters<typeof signFieldValues>[1], prime: PrimeContact | null): Promise<Uint8Array> {
  const t = validateSignDraft(draft);
  const values = signFieldValues(draft, project, prime);
  const { doc, font, bold } = await createSignDocument();
  const fonts: SignFonts = { bold, regular: font };
  const [pw, ph] = signPageSize(draft.paper, draft.orientation);
  const page = doc.addPage([pw, ph]);
  if (t.category === 'sticker') {
    stickerPanels(pw, ph, draft.stickerSize).forEach((panel, i) => {
      drawSticker(page, panel, draft.title, stickerKind(values.kinds ?? '', i), values.deputy ?? '', values.primary ?? '', fonts);
    });
  } else {
    for (const panel of signPanels(pw, ph, draft.copies)) {
      if (t.id === 'construction_notice') drawConstructionNotice(page, panel, draft, values, fonts);
      else if (t.id === 'road_work_notice') drawRoadWorkBoard(page, panel, draft, t, values, fonts);
      else if (t.id === 'building_permit_notice') drawBuildingPermitBoard(page, panel, draft, values, fonts);
      else drawGeneralSign(page, panel, draft, t, values, fonts);
      if (draft.copies > 1) drawCutMarks(page, panel);
    }
  }
  doc.setTitle(draft.title);
  return await doc.save();
}
