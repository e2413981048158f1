// Every form of the application that takes a date, saved each way a clerk
// saves (Ctrl+Enter from inside the date field not yet left, Enter on the save
// button, a click on it) with an era date and with full-width digits: the
// database holds "2026-04-01" every time, read back through the test host.
import assert from 'node:assert/strict';
import { exec, shot, sql, startApp, until } from './journey_helpers.mjs';

const TYPED = ['R8.4.1', '２０２６－０４－０１'];
const STORED = '2026-04-01';

const menu = (page) => page.getByRole('complementary', { name: 'メニュー' });

async function openPage(page, name) {
  await menu(page).getByRole('button', { name, exact: true }).click();
  await page.getByRole('heading', { name, exact: true, level: 1 }).waitFor();
}

async function openProjectTab(page, tab) {
  await openPage(page, '工事');
  await page.getByRole('button', { name: '日付の工事', exact: true }).click();
  await page.getByRole('heading', { name: '日付の工事', level: 1 }).waitFor();
  await page.getByRole('tab', { name: tab, exact: true }).click();
}

/** Each form: how to reach it (`page`), open a fresh entry named `n`, the date field, and where the stored date is read. */
const FORMS = [
  {
    form: 'company',
    page: (page) => openPage(page, '会社'),
    open: async (page, n) => {
      await page.getByRole('button', { name: '会社を追加' }).click();
      await page.locator('#company-company_name').fill(n);
      await page.locator('#company-representative').fill('代表');
    },
    date: '#company-license_expiry',
    read: (host, n) => sql(host, 'SELECT license_expiry AS d FROM companies WHERE company_name = $1', [n]),
  },
  {
    form: 'worker',
    page: (page) => openPage(page, '作業員'),
    open: async (page, n) => {
      await page.getByRole('button', { name: '作業員を追加' }).click();
      await page.locator('#worker-last_name').fill(n);
      await page.locator('#worker-first_name').fill('太郎');
      await page.locator('#worker-birth_date').fill('1980-01-01');
    },
    date: '#worker-health_check_date',
    read: (host, n) => sql(host, 'SELECT health_check_date AS d FROM workers WHERE last_name = $1', [n]),
  },
  {
    form: 'qualification',
    page: async (page) => {
      await openPage(page, '作業員');
      await page.getByRole('button', { name: '日付 一郎の資格' }).click();
    },
    open: async (page, n) => {
      await page.getByRole('button', { name: '資格追加' }).click();
      await page.locator('#qualification-qualification_name').fill(n);
    },
    date: '#qualification-expiry_date',
    read: (host, n) => sql(host, 'SELECT expiry_date AS d FROM qualifications WHERE qualification_name = $1', [n]),
  },
  {
    form: 'foreign worker',
    page: async (page) => {
      await openPage(page, '作業員');
      await page.getByRole('button', { name: '日付 一郎の外国人就労者情報' }).click();
    },
    // One record per worker: each way of saving writes it again over a blank.
    open: async (page, n, host) => {
      await exec(host, "UPDATE foreign_worker_info SET residence_expiry = ''");
      await page.locator('#foreign-nationality').fill(n);
    },
    date: '#foreign-residence_expiry',
    staysOpen: true,
    read: (host, n) => sql(host, 'SELECT residence_expiry AS d FROM foreign_worker_info WHERE nationality = $1', [n]),
  },
  {
    form: 'project',
    page: (page) => openPage(page, '工事'),
    open: async (page, n) => {
      await page.getByRole('button', { name: '工事を追加' }).first().click();
      await page.locator('#project-project_name').fill(n);
    },
    date: '#project-start_date',
    read: (host, n) => sql(host, 'SELECT start_date AS d FROM projects WHERE project_name = $1', [n]),
  },
  {
    form: 'machine',
    page: (page) => openProjectTab(page, '持ち込み'),
    open: async (page, n) => {
      await page.getByRole('button', { name: '機械を追加' }).click();
      await page.locator('#machine-machine_name').fill(n);
    },
    date: '#machine-inspection_date',
    read: (host, n) => sql(host, 'SELECT inspection_date AS d FROM project_machines WHERE machine_name = $1', [n]),
  },
  {
    form: 'vehicle',
    page: async (page) => {
      await openProjectTab(page, '持ち込み');
      await page.locator('#project-panel-bring-ins').getByRole('tab', { name: /^車両/ }).click();
    },
    open: async (page, n) => {
      await page.getByRole('button', { name: '車両を追加' }).click();
      await page.locator('#vehicles-vehicle_name').fill(n);
    },
    date: '#vehicles-inspection_expiry',
    read: (host, n) => sql(host, 'SELECT inspection_expiry AS d FROM project_vehicles WHERE vehicle_name = $1', [n]),
  },
];

/** The three ways a save starts, each right after the date was typed into its field. */
const WAYS = {
  'Ctrl+Enter': async (page) => page.keyboard.press('Control+Enter'),
  'Enter on the button': async (page, form) => {
    await form.locator('button[type=submit]').focus();
    await page.keyboard.press('Enter');
  },
  'the button': async (page, form) => form.locator('button[type=submit]').click(),
};

export const journeys = [
  {
    name: 'every form stores a date typed as an era or in full-width digits as YYYY-MM-DD, however it was saved',
    async run(t) {
      const { host, page } = await startApp(t, 'workers, projects, project_vehicles, foreign_worker_info');
      await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('日付建設', '日付 代表')");
      await exec(
        host,
        "INSERT INTO workers (company_id, last_name, first_name, birth_date) SELECT id, '日付', '一郎', '1980-01-01' FROM companies WHERE company_name = '日付建設'",
      );
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('日付の工事', 'active')");
      await exec(
        host,
        "INSERT INTO project_companies (project_id, company_id, role) SELECT p.id, c.id, '元請' FROM projects p, companies c WHERE p.project_name = '日付の工事' AND c.company_name = '日付建設'",
      );

      let serial = 0;
      for (const f of FORMS) {
        await f.page(page);
        for (const [way, save] of Object.entries(WAYS)) {
          for (const typed of TYPED) {
            const n = `日付${++serial}`;
            await f.open(page, n, host);
            const field = page.locator(f.date);
            await field.fill(typed);
            await save(page, page.locator(`form:has(${f.date})`));
            await until(async () => (await f.read(host, n)).map((r) => r.d), [STORED], `${f.form}, ${way}, ${typed}`);
            // The entry is closed (or, for the record kept open, shows what was stored) before the next:
            // a closing form shows the cleaned date too while its write is on its way.
            await until(
              () => page.evaluate((sel) => document.querySelector(sel)?.value ?? null, f.date),
              f.staysOpen ? STORED : null,
              `${f.form} after ${way}`,
            );
          }
        }
        await shot(page, 'form-save', f.form.replace(/ /g, '-'));
      }
      assert.equal(serial, FORMS.length * 6);
    },
  },
  {
    name: 'a form asked for while the last save is being written opens once it is saved, without a question, and keeps the focus',
    async run(t) {
      const { host, page } = await startApp(t, 'workers, projects');
      await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('保存中建設', '保存中 代表')");
      await exec(
        host,
        "INSERT INTO workers (company_id, last_name, first_name, birth_date) SELECT id, '保存中', '次郎', '1980-01-01' FROM companies WHERE company_name = '保存中建設'",
      );
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('日付の工事', 'active')");
      await exec(
        host,
        "INSERT INTO project_companies (project_id, company_id, role) SELECT p.id, c.id, '元請' FROM projects p, companies c WHERE p.project_name = '日付の工事' AND c.company_name = '保存中建設'",
      );

      // Each case: the page, how its form is opened and filled, the write held back, and what the save says.
      const CASES = [
        {
          what: 'a new worker (unsaved input)',
          go: () => openPage(page, '作業員'),
          fill: async () => {
            await page.getByRole('button', { name: '作業員を追加' }).click();
            await page.locator('#worker-last_name').fill('保存中');
            await page.locator('#worker-first_name').fill('三郎');
            await page.locator('#worker-birth_date').fill('1985-05-05');
          },
          write: 'INSERT INTO workers',
          save: '登録',
          add: '作業員を追加',
          title: '新規作業員登録',
          saved: '作業員を登録しました',
          first: '#worker-last_name',
        },
        {
          what: 'a worker edited without a change',
          go: () => openPage(page, '作業員'),
          fill: () => page.getByRole('button', { name: '保存中 次郎を編集' }).click(),
          write: 'UPDATE workers',
          save: '更新',
          add: '作業員を追加',
          title: '新規作業員登録',
          saved: '作業員情報を更新しました',
          first: '#worker-last_name',
        },
        {
          what: 'a new company',
          go: () => openPage(page, '会社'),
          fill: async () => {
            await page.getByRole('button', { name: '会社を追加' }).click();
            await page.locator('#company-company_name').fill('保存中工業');
            await page.locator('#company-representative').fill('保存中 四郎');
          },
          write: 'INSERT INTO companies',
          save: '登録',
          add: '会社を追加',
          title: '新規会社登録',
          saved: '会社を登録しました',
          first: '#company-company_name',
        },
        {
          what: 'a new project',
          go: () => openPage(page, '工事'),
          fill: async () => {
            await page.getByRole('button', { name: '工事を追加' }).first().click();
            await page.locator('#project-project_name').fill('保存中の工事');
          },
          write: 'INSERT INTO projects',
          save: '登録',
          add: '工事を追加',
          title: '新規工事登録',
          saved: '工事を登録しました',
          first: '#project-project_name',
        },
        {
          what: 'a new machine',
          go: () => openProjectTab(page, '持ち込み'),
          fill: async () => {
            await page.getByRole('button', { name: '機械を追加' }).click();
            await page.locator('#machine-machine_name').fill('保存中の重機');
          },
          write: 'INSERT INTO project_machines',
          save: '登録',
          add: '機械を追加',
          title: '持込機械を追加',
          saved: '持込機械を登録しました',
          first: '#machine-machine_name',
          // This editor leaves the focus on the button that opened it.
          keepsFocus: false,
        },
        {
          what: 'a new vehicle',
          go: async () => {
            await openProjectTab(page, '持ち込み');
            await page.locator('#project-panel-bring-ins').getByRole('tab', { name: /^車両/ }).click();
          },
          fill: async () => {
            await page.getByRole('button', { name: '車両を追加' }).click();
            await page.locator('#vehicles-vehicle_name').fill('保存中の車');
          },
          write: 'INSERT INTO project_vehicles',
          save: '登録',
          add: '車両を追加',
          title: '車両を追加',
          saved: '車両を登録しました',
          first: '#vehicles-vehicle_name',
          keepsFocus: false,
        },
      ];

      const ask = page.getByRole('alertdialog', { name: '保存せずに閉じますか' });
      for (const c of CASES) {
        await c.go();
        await c.fill();
        // The form's write waits here until the next form was asked for, however fast the machine is.
        let arrived;
        const writing = new Promise((r) => (arrived = r));
        let release;
        const held = new Promise((r) => (release = r));
        const EXECUTE = /\/ipc\/plugin%3Asql%7Cexecute$/;
        await page.route(EXECUTE, async (route) => {
          if ((route.request().postData() ?? '').includes(c.write)) {
            arrived();
            await held;
          }
          await route.continue();
        });
        await page.getByRole('button', { name: c.save, exact: true }).click();
        await writing;
        await page.getByRole('button', { name: c.add }).first().click();
        release();
        await page.getByText(c.saved).first().waitFor();
        await page.unroute(EXECUTE);
        // The save has ended (its message comes after the list is read again): nothing closes the asked form later.
        assert.equal(await ask.count(), 0, `${c.what}: no question about input that was being saved`);
        const form = page.getByRole('region', { name: c.title, exact: true });
        assert.equal(await form.count(), 1, `${c.what}: the form asked for during the save is open`);
        assert.equal(await page.locator(c.first).inputValue(), '', `${c.what}: the new form starts empty`);
        if (c.keepsFocus !== false)
          await until(() => form.evaluate((el) => el.contains(document.activeElement)), true, `${c.what}: the focus is in the new form`);
        await shot(page, 'form-save', `asked-while-saving-${c.add}`);
        await form.getByRole('button', { name: 'キャンセル' }).click();
        await form.waitFor({ state: 'detached' });
      }
    },
  },
];
