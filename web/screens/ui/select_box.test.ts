// One kind of select in the whole interface: a bare <select> is drawn by the
// toolkit in the desktop window, unlike the fields beside it.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';

function screens(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? screens(join(dir, e.name)) : e.name.endsWith('.tsx') ? [join(dir, e.name)] : [],
  );
}

it('every select of the screens is the shared SelectBox', () => {
  const bare = screens('web/screens').filter((f) => !f.endsWith(join('ui', 'SelectBox.tsx')) && /<select[\s>]/u.test(readFileSync(f, 'utf8')));
  expect(bare).toEqual([]);
});
