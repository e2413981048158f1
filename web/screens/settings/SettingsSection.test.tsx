import { renderToStaticMarkup } from 'react-dom/server';
import { expect, test } from 'vitest';
import { SettingsSection } from './SettingsSection';

test('a settings section starts folded, names itself in its summary, and announces its warning', () => {
  const html = renderToStaticMarkup(
    <SettingsSection name="バックアップと復元" description="控えを取り、戻します" warning="最後の控えから30日たっています">
      <p>中身</p>
    </SettingsSection>,
  );
  expect(html).toMatch(/^<details(?![^>]*\bopen\b)/);
  const summary = /<summary[^>]*>(.*)<\/summary>/s.exec(html)?.[1] ?? '';
  expect(summary).toContain('<span class="block font-bold text-gray-900">バックアップと復元</span>');
  expect(summary).toContain('控えを取り、戻します');
  expect(summary).toMatch(/role="status"[^>]*>.*最後の控えから30日たっています/s);
  expect(html.slice(html.indexOf('</summary>'))).toContain('<p>中身</p>');
  expect(renderToStaticMarkup(<SettingsSection name="名前">x</SettingsSection>)).not.toContain('role="status"');
});
