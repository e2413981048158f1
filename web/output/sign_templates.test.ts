import { describe, expect, it } from 'vitest';
import {
  BOARD_TEMPLATES,
  formatJapaneseDate,
  isBoardTemplate,
  newSignDraft,
  ROAD_BODY_TEXT,
  SIGN_DRAFT_INVALID_TEXT,
  SIGN_INPUT_TEXT,
  SIGN_TEMPLATE_MISSING_TEXT,
  signFieldValues,
  signTemplate,
  STICKER_KIND_LINE_TEXT,
  STICKER_PRESETS,
  STICKER_TITLE_TEXT,
  validateSignDraft,
  type SignDraft,
} from './sign_templates';

const x = (n: number, c = 'あ') => c.repeat(n);
const LONE_HIGH = '\uD842';
const KANJI_PAIR = '𠮷'; // one character, two UTF-16 units

type Edit = (d: SignDraft) => void;
function draft(templateId: string, edit?: Edit): SignDraft {
  const d = newSignDraft(templateId);
  edit?.(d);
  return d;
}

describe('templates', () => {
  it('has the 28 templates in order, with the boards and the paper of each', () => {
    expect(STICKER_PRESETS.map((t) => t.id)).toEqual([
      'authorized_only',
      'no_entry',
      'swing_area',
      'suspended_load',
      'no_flame',
      'no_smoking',
      'no_use',
      'overhead',
      'footing',
      'step',
      'fall',
      'electric',
      'heavy_work',
      'vehicle_exit',
      'helmet',
      'harness',
      'glasses',
      'tidy',
      'safe_route',
      'smoking_area',
      'rest_area',
      'extinguisher',
      'construction_notice',
      'road_work_notice',
      'building_permit_notice',
      'materials',
      'scaffold_load',
      'responsible',
    ]);
    expect(BOARD_TEMPLATES.every((id) => isBoardTemplate(id))).toBe(true);
    expect(isBoardTemplate('materials')).toBe(false);
    expect([signTemplate('road_work_notice').paper, signTemplate('road_work_notice').orientation]).toEqual(['A3', 'portrait']);
    expect([signTemplate('responsible').paper, signTemplate('responsible').orientation]).toEqual(['A4', 'portrait']);
    expect(signTemplate('construction_notice').fields.find((f) => f.key === 'hide_designer')).toMatchObject({
      maxLength: 1,
      defaultValue: '0',
      input: 'toggle',
    });
    expect(signTemplate('scaffold_load').fields.find((f) => f.key === 'span_load')).toMatchObject({ maxLength: 12, unit: 'kg' });
    expect(() => signTemplate('nope')).toThrow(SIGN_TEMPLATE_MISSING_TEXT);
  });

  it('a new draft copies the template and sets the defaults', () => {
    expect(newSignDraft('no_entry')).toEqual({
      templateId: 'no_entry',
      title: '立入禁止',
      subtitle: '',
      body: ['この先には入らないでください'],
      icon: 'stop',
      paper: 'A4',
      orientation: 'landscape',
      copies: 1,
      direction: 'right',
      stickerSize: 'medium',
      overrides: {},
    });
    const a = newSignDraft('no_entry');
    a.body.push('x');
    expect(newSignDraft('no_entry').body).toHaveLength(1);
  });
});

describe('validateSignDraft', () => {
  const ok: [string, SignDraft][] = [
    ['title at 80', draft('no_entry', (d) => (d.title = x(80)))],
    ['title of surrogate pairs counted as characters', draft('no_entry', (d) => (d.title = x(80, KANJI_PAIR)))],
    ['subtitle at 120', draft('no_entry', (d) => (d.subtitle = x(120)))],
    ['6 body lines at 120', draft('no_entry', (d) => (d.body = Array(6).fill(x(120))))],
    ['sticker title at 8', draft('responsible', (d) => (d.title = x(8)))],
    ['kinds line at 20 with a line feed', draft('responsible', (d) => (d.overrides = { kinds: `${x(20)}\n${x(20)}` }))],
    ['multi-line designer', draft('construction_notice', (d) => (d.overrides = { designer: 'A\nB' }))],
    ['toggle 1', draft('construction_notice', (d) => (d.overrides = { hide_designer: '1' }))],
    ['road works with 2 body lines', draft('road_work_notice', (d) => (d.body = ['a', 'b']))],
    ['field at its maximum', draft('scaffold_load', (d) => (d.overrides = { span_load: x(12, '9') }))],
    [
      'copies 4, up, large, A3 portrait',
      draft('safe_route', (d) => Object.assign(d, { copies: 4, direction: 'up', stickerSize: 'large', paper: 'A3', orientation: 'portrait' })),
    ],
  ];
  it.each(ok)('accepts %s', (_, d) => {
    expect(validateSignDraft(d).id).toBe(d.templateId);
  });

  const bad: [string, unknown, string][] = [
    ['a non-object', 'text', SIGN_DRAFT_INVALID_TEXT],
    ['null', null, SIGN_DRAFT_INVALID_TEXT],
    ['an array', [], SIGN_DRAFT_INVALID_TEXT],
    ['an unknown template', draft('no_entry', (d) => (d.templateId = 'gone')), SIGN_TEMPLATE_MISSING_TEXT],
    ['title over 80', draft('no_entry', (d) => (d.title = x(81))), SIGN_INPUT_TEXT],
    ['blank title', draft('no_entry', (d) => (d.title = ' 　')), SIGN_INPUT_TEXT],
    ['title with a line feed', draft('no_entry', (d) => (d.title = 'a\nb')), SIGN_INPUT_TEXT],
    ['title with a tab', draft('no_entry', (d) => (d.title = 'a\tb')), SIGN_INPUT_TEXT],
    ['title with DEL', draft('no_entry', (d) => (d.title = 'a\u007Fb')), SIGN_INPUT_TEXT],
    ['title with a lone surrogate', draft('no_entry', (d) => (d.title = `a${LONE_HIGH}`)), SIGN_INPUT_TEXT],
    ['subtitle over 120', draft('no_entry', (d) => (d.subtitle = x(121))), SIGN_INPUT_TEXT],
    ['subtitle not a string', draft('no_entry', (d) => ((d as unknown as { subtitle: number }).subtitle = 1)), SIGN_INPUT_TEXT],
    ['7 body lines', draft('no_entry', (d) => (d.body = Array(7).fill('a'))), SIGN_INPUT_TEXT],
    ['a body line over 120', draft('no_entry', (d) => (d.body = [x(121)])), SIGN_INPUT_TEXT],
    ['a body line with a line feed', draft('no_entry', (d) => (d.body = ['a\nb'])), SIGN_INPUT_TEXT],
    ['body not an array', draft('no_entry', (d) => ((d as unknown as { body: string }).body = 'a')), SIGN_INPUT_TEXT],
    ['unknown icon', draft('no_entry', (d) => ((d as unknown as { icon: string }).icon = 'skull')), SIGN_INPUT_TEXT],
    ['paper B4', draft('no_entry', (d) => ((d as unknown as { paper: string }).paper = 'B4')), SIGN_INPUT_TEXT],
    ['orientation', draft('no_entry', (d) => ((d as unknown as { orientation: string }).orientation = 'square')), SIGN_INPUT_TEXT],
    ['copies 3', draft('no_entry', (d) => ((d as unknown as { copies: number }).copies = 3)), SIGN_INPUT_TEXT],
    ['copies "2"', draft('no_entry', (d) => ((d as unknown as { copies: string }).copies = '2')), SIGN_INPUT_TEXT],
    ['direction', draft('no_entry', (d) => ((d as unknown as { direction: string }).direction = 'back')), SIGN_INPUT_TEXT],
    ['sticker size', draft('no_entry', (d) => ((d as unknown as { stickerSize: string }).stickerSize = 'huge')), SIGN_INPUT_TEXT],
    ['overrides an array', draft('no_entry', (d) => ((d as unknown as { overrides: unknown }).overrides = [])), SIGN_INPUT_TEXT],
    ['an override the template lacks', draft('materials', (d) => (d.overrides = { nope: 'a' })), SIGN_INPUT_TEXT],
    [
      'an override named like an object key',
      draft('materials', (d) => (d.overrides = JSON.parse('{"__proto__":"a"}') as Record<string, string>)),
      SIGN_INPUT_TEXT,
    ],
    ['an override over its maximum', draft('responsible', (d) => (d.overrides = { deputy: x(21) })), SIGN_INPUT_TEXT],
    ['an override not a string', draft('materials', (d) => ((d as unknown as { overrides: unknown }).overrides = { material: 5 })), SIGN_INPUT_TEXT],
    ['a line feed in a one-line field', draft('materials', (d) => (d.overrides = { material: 'a\nb' })), SIGN_INPUT_TEXT],
    ['a carriage return in a multi-line field', draft('construction_notice', (d) => (d.overrides = { designer: 'a\r\nb' })), SIGN_INPUT_TEXT],
    ['a lone surrogate in a field', draft('materials', (d) => (d.overrides = { material: LONE_HIGH })), SIGN_INPUT_TEXT],
    ['a bad toggle', draft('construction_notice', (d) => (d.overrides = { hide_designer: 'y' })), SIGN_INPUT_TEXT],
    ['an empty toggle', draft('construction_notice', (d) => (d.overrides = { hide_designer: '' })), SIGN_INPUT_TEXT],
    ['a 10,000-character title', draft('no_entry', (d) => (d.title = x(10_000))), SIGN_INPUT_TEXT],
    ['a kinds line of 21', draft('responsible', (d) => (d.overrides = { kinds: `A\n${x(21)}` })), STICKER_KIND_LINE_TEXT],
    ['a sticker title of 9', draft('responsible', (d) => (d.title = x(9))), STICKER_TITLE_TEXT],
    ['road works with 3 body lines', draft('road_work_notice', (d) => (d.body = ['a', 'b', 'c'])), ROAD_BODY_TEXT],
  ];
  it.each(bad)('refuses %s', (_, d, message) => {
    expect(() => validateSignDraft(d)).toThrow(message);
  });

  it('checks in order: input before kinds before sticker title', () => {
    const d = draft('responsible', (v) => {
      v.title = x(9);
      v.overrides = { kinds: x(21) };
    });
    expect(() => validateSignDraft(d)).toThrow(STICKER_KIND_LINE_TEXT);
    d.subtitle = x(121);
    expect(() => validateSignDraft(d)).toThrow(SIGN_INPUT_TEXT);
  });
});

describe('board values', () => {
  it.each([
    ['2026-04-01', '2026年4月1日'],
    ['2026/12/31', '2026年12月31日'],
    ['', '____年__月__日'],
    ['  ', '____年__月__日'],
    ['2026-02-30', '2026-02-30'],
    ['令和8年春', '令和8年春'],
  ])('formatJapaneseDate(%j) = %s', (value, text) => {
    expect(formatJapaneseDate(value)).toBe(text);
  });

  const project = {
    project_name: '本社ビル新築工事',
    site_address: '東京都港区1-1',
    start_date: '2026-04-01',
    end_date: '',
    client_name: '施主株式会社',
    prime_contractor: '元請の記入',
    site_agent: '山田',
  };

  it('a works notice without a prime company takes the project text and leaves address and phone blank', () => {
    const v = signFieldValues(newSignDraft('construction_notice'), project, null);
    expect(v).toMatchObject({
      project_name: '本社ビル新築工事',
      site_address: '東京都港区1-1',
      period: '2026年4月1日 〜 ____年__月__日',
      client_name: '施主株式会社',
      prime_contractor: '元請の記入',
      contractor_address: '',
      contractor_phone: '',
      contact: '',
      site_agent: '山田',
      message: 'ご迷惑をおかけします。ご理解とご協力をお願いいたします。',
      hide_designer: '0',
    });
  });

  it('fills only the keys each board has, and overrides win', () => {
    const prime = { company_name: '元請建設', address: '千代田区', phone: '03-0000-0000' };
    const permit = signFieldValues(
      draft('building_permit_notice', (d) => (d.overrides = { site_agent: '手書き' })),
      project,
      prime,
    );
    expect(permit).toMatchObject({ prime_contractor: '元請建設', site_agent: '手書き', building_owner: '' });
    expect(permit).not.toHaveProperty('project_name');
    const road = signFieldValues(newSignDraft('road_work_notice'), { ...project, start_date: '', end_date: '' }, prime);
    expect(road).toMatchObject({ period: '', contractor_phone: '03-0000-0000', client_phone: '' });
    expect(road).not.toHaveProperty('contact');
    expect(signFieldValues(newSignDraft('materials'), project, prime)).toEqual({ material: '', company: '', person: '', contact: '' });
  });
});
